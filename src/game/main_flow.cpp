// The call from start to exit: start-up, the opening, the day loop, leaving.
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "game/calendar.hpp"
#include "game/deck.hpp"
#include "game/game.hpp"
#include "game/hand_play.hpp"
#include "game/players.hpp"
#include "game/score_tables.hpp"
#include "game/top_ten.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::string_view kOpenCounterFile = "open.fil";

// Place numbers the game's error trap reports.
constexpr int kPlaceSettings = 10;
constexpr int kPlaceOpening = 20;
constexpr int kPlaceDayLoop = 30;
constexpr int kPlaceScoreFiles = 40;
constexpr int kPlacePlayer = 50;
constexpr int kPlaceLeaving = 60;

// A game file missing at start-up nearly always means the BBS started the
// door outside its directory: say which file, and where it was looked for.
std::string NotFoundHere(std::string_view name) {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  const std::string where = error ? std::string("the current directory")
                                  : here.string() + " (the current directory)";
  return std::string(name) + " not found in " + where;
}

}  // namespace

Game::Game(Terminal& terminal, BbsLink& bbs)
    : term_(terminal), bbs_(bbs), caller_(terminal.caller()) {}

int Door::Run() {
  try {
    try {
      game.Run();
    } catch (const DoorError& e) {
      bbs.LogError(e.code, e.place, e.shown);
    } catch (const std::bad_alloc&) {
      bbs.LogError(err::kOutOfMemory, 0);
    } catch (const std::exception&) {
      // Nothing the door knows by number: still logged, still a clean end.
      bbs.LogError(0, 0);
    }
  } catch (const DoorEnd& end) {
    return end.exitCode;
  }
  return 0;
}

void Game::Run() {
  RunStartUp();
  try {
    DayLoop();
  } catch (const DoorError& e) {
    bbs_.LogError(e.code, e.place != 0 ? e.place : kPlaceDayLoop);
  }
  try {
    LeaveDoor();
  } catch (const DoorError& e) {
    bbs_.LogError(e.code, e.place != 0 ? e.place : kPlaceLeaving);
  }
}

void Game::ReadSettingsLines() {
  files::TextReader& config = bbs_.configFile();
  if (config.IsOpen()) {
    try {
      for (std::string& line : settingsLines) line = config.ReadLineOrFail();
    } catch (DoorError& e) {
      // Many doors need only the first four lines; this one needs four more.
      const bool gtuser = caller_.dropFileType == kDropGtuserBbs;
      if (e.code == err::kInputPastEnd) {
        e.shown = caller_.commandLine + " ends before the game's settings (lines " +
                  (gtuser ? "7 to 10)" : "5 to 8)");
      }
      throw;
    }
    config.Close();
    return;
  }
  // Local mode opens no configuration file of its own; when the command
  // names one, its settings lines are used, after the drop-file lines.
  settingsLines = {"", "", std::string(kDefaultDeckLimit), std::string(kDefaultStartCredits)};
  const std::string& name = caller_.commandLine;
  if (name.empty() || name == "LOCAL" || !files::Exists(name)) return;
  files::TextReader file(name);
  std::string line;
  int skip = 4;
  for (int i = 0; i < skip && file.ReadLine(line); ++i) {
    if (i == 0 && UpperCase(TrimBlanks(line)).ends_with("GTUSER.BBS")) skip = 6;
  }
  for (std::string& setting : settingsLines) {
    if (!file.ReadLine(line)) break;
    setting = line;
  }
}

void Game::AskToContinueWithoutAnsi() {
  term_.ClearScreen(0);
  term_.DisplayText("This Door requires ANSI.SYS compatibility!", 15, 5, 0, 0, 1, 1, 1, 0, 0, 0);
  for (;;) {
    term_.GetInput(1, 180, 14, 0, 1, "Do you wish to continue (^Y/n^) ", 15, 5, 2, 1, 1);
    if (term_.inputAnswer == "-1") bbs_.DoorExit("Y");
    const std::string answer = term_.inputAnswer.empty() ? "Y" : UpperCase(term_.inputAnswer);
    if (answer == "Y") return;
    if (answer == "N") {
      term_.DisplayText("Returning you to the BBS", 15, 5, 0, 0, 2, 1, 1, 0, 0, 0);
      term_.Delay(3);
      bbs_.DoorExit("Y");
    }
  }
}

void Game::ShowOpeningScreen() {
  std::int16_t counter = 0;
  {
    // Looked for before the lock is taken: started outside its directory the
    // door may not be able to make its lock file there, and the missing file
    // is what the sysop needs to hear of.
    if (!files::Exists(kOpenCounterFile)) {
      throw DoorError{err::kFileNotFound, kPlaceOpening, "no open.fil",
                      NotFoundHere(kOpenCounterFile)};
    }
    // Every node bumps the same counter: read and rewrite it under the lock.
    files::DirLock lock(term_.lockWaiter());
    std::vector<std::string> lines;
    try {
      lines = files::ReadLines(kOpenCounterFile);
    } catch (DoorError& e) {
      if (e.code == err::kFileNotFound || e.code == err::kPathNotFound) {
        e.shown = NotFoundHere(kOpenCounterFile);
      }
      throw;
    }
    if (lines.empty()) throw DoorError{err::kInputPastEnd, kPlaceOpening, "open.fil is empty"};
    counter = Int16OfText(lines[0]);
    int next = counter + 1;
    if (next == 2) next = 1;
    // The counter only picks a screen by its last digit; past the top of its
    // field it starts again on the same digit instead of failing every call.
    if (next > 32767) next -= 32760;
    files::RewriteInPlace(kOpenCounterFile, files::JoinLines({files::PrintNumber(next)}));
  }
  const std::string digits = TextOfNumber(counter);
  term_.ClearScreen(0);
  term_.SendFile("open" + digits.substr(digits.size() - 1) + ".ans", 0, 0);
}

void Game::RunStartUp() {
  caller_.doorTitle = kDoorTitle;
  caller_.doorVersion = kDoorVersion;
  caller_.authorCredit = kAuthorCredit;
  caller_.keyboardTimeout = kKeyboardTimeout;
  bbs_.DoorStart();
  int place = kPlaceSettings;
  try {
    ReadSettingsLines();
    FillCardFrame(*this);
    bbs_.DetectAnsi();
    bbs_.DetectUtf8();
    if (!caller_.ansi) AskToContinueWithoutAnsi();
    caller_.ansi = true;
    place = kPlaceOpening;
    CheckSharedLock(*this);
    ShowOpeningScreen();
    place = kPlaceScoreFiles;
    PrepareScoreFiles(*this);
    if (!files::Exists(kUserFile) && CreateUserFile(*this)) CreateScoreTable(*this);
    place = kPlacePlayer;
    OfferInstructions(*this);
    FindPlayer(*this);
    ComputeDateValues(*this);
  } catch (const DoorError& e) {
    bbs_.LogError(e.code, e.place != 0 ? e.place : place, e.shown);
  }
}

void Game::DayLoop() {
  // Every end the terminal makes (hang-up, stop signal, time and idle limits,
  // the sysop's drop key) passes here first, so a day in play is kept.
  term_.exitHandler = [this, doorEnd = std::move(term_.exitHandler)](std::string_view mode) {
    SaveDayOnDoorEnd(*this);
    if (doorEnd) doorEnd(mode);
  };
  for (;;) {
    ShowDailyChampions(*this);
    const DayChoice choice = SelectDay(*this);
    if (choice == DayChoice::kQuit) return;
    const bool dayChosen = choice == DayChoice::kDayChosen;
    if (dayChosen) {
      const int position = PrepareDeck(*this);
      players.dayInPlay = true;
      PlayDeck(*this, position);
    }
    if (!EndOfGame(*this, dayChosen)) return;
  }
}

void Game::LeaveDoor() {
  UpdateTopTen(*this, state.monthTotal);
  ShowTopTen(*this, "Y");
  bbs_.DoorExit("Y");
}

}  // namespace zandor
