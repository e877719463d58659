#include "game/screens/opening.hpp"

#include <cerrno>

#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::int16_t kPlaceSharedLock = 15;

}  // namespace

void AskToContinueWithoutAnsi(Terminal& term, BbsLink& bbs) {
  term.ClearScreen(0);
  term.DisplayText("This Door requires ANSI.SYS compatibility!", 15, 5, 0, 0, 1, 1, 1, 0, 0, 0);
  for (;;) {
    term.GetInput(1, 180, 14, 0, 1, "Do you wish to continue (^Y/n^) ", 15, 5, 2, 1, 1);
    if (term.inputAnswer == "-1") bbs.DoorExit("Y");
    const std::string answer = term.inputAnswer.empty() ? "Y" : UpperCase(term.inputAnswer);
    if (answer == "Y") return;
    if (answer == "N") {
      term.DisplayText("Returning you to the BBS", 15, 5, 0, 0, 2, 1, 1, 0, 0, 0);
      term.Delay(3);
      bbs.DoorExit("Y");
    }
  }
}

void CheckSharedLock(Terminal& term) {
  const std::string problem = GameStore::SharedLockProblem();
  if (problem.empty()) return;
  term.ClearScreen(0);
  term.DisplayText("Sorry, this door cannot run right now: its game files cannot be locked.", 12, 0,
                   0, 1, 10, 1, 1, 1, 0, 0);
  term.DisplayText("Please let the sysop know.", 15, 0, 0, 0, 0, 0, 1, 1, 0, 0);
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
  term.SendFile("open" + digits.substr(digits.size() - 1) + ".ans", 0, 0);
}

}  // namespace zandor
