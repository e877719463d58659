#include "game/screens/opening.hpp"

#include <cerrno>

#include "game/screens/questions.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::int16_t kPlaceSharedLock = 15;

}  // namespace

void AskToContinueWithoutAnsi(Terminal& term, BbsLink& bbs) {
  term.ClearScreen(0);
  term.DisplayText("This Door requires ANSI.SYS compatibility!",
                   {.bg = 5, .row = 1, .col = 1, .lineEnd = true});
  switch (term.AskYesNo(kContinueWithoutAnsiQuestion)) {
    case YesNo::kYes:
      return;
    case YesNo::kTimedOut:
      bbs.DoorExit(ExitMode::kGoodbye);
    case YesNo::kNo:
      term.DisplayText("Returning you to the BBS", {.bg = 5, .row = 2, .col = 1, .lineEnd = true});
      term.Delay(3);
      bbs.DoorExit(ExitMode::kGoodbye);
  }
}

void CheckSharedLock(Terminal& term, const GameStore& store) {
  std::string problem;
  try {
    problem = store.SharedLockProblem();
  } catch (DoorError& e) {
    // The lock file cannot even be made: a read-only or full disk.
    if (e.place == 0) e.place = kPlaceSharedLock;
    throw;
  }
  if (problem.empty()) return;
  term.ClearScreen(0);
  term.DisplayText("Sorry, this door cannot run right now: its game files cannot be locked.",
                   {.fg = 12, .beep = true, .row = 10, .col = 1, .lineEnd = true, .centre = true});
  term.DisplayText("Please let the sysop know.", {.lineEnd = true, .centre = true});
  term.Delay(3);
  // One failure, one line in the log: the words say what the sysop can do.
  throw DoorError{ErrorCodeFromErrno(ENOLCK), kPlaceSharedLock, problem,
                  "no working file locks: " + problem +
                      "; on a network share use NFSv4, or NFSv3 with its lock daemon"};
}

void ShowOpeningScreen(Terminal& term, GameStore& store) {
  const std::int16_t counter = store.TakeOpenCounter();
  const std::string digits = TextOfNumber(counter);
  term.ClearScreen(0);
  term.SendFile(store.PathOf("open" + digits.substr(digits.size() - 1) + ".ans"));
}

}  // namespace zandor
