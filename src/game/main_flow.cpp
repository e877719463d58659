// The call from start to exit: start-up, the opening, the day loop, leaving.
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

}  // namespace

Game::Game(Terminal& terminal, BbsLink& bbs)
    : term_(terminal), bbs_(bbs), caller_(terminal.caller()) {}

int Door::Run() {
  try {
    try {
      game.Run();
    } catch (const DoorError& e) {
      bbs.LogError(e.code, e.place);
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
    for (std::string& line : settingsLines) line = config.ReadLineOrFail();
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
    // Every node bumps the same counter: read and rewrite it under the lock.
    files::DirLock lock(term_.lockWaiter());
    const std::vector<std::string> lines = files::ReadLines(kOpenCounterFile);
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
    bbs_.LogError(e.code, e.place != 0 ? e.place : place);
  }
}

void Game::DayLoop() {
  for (;;) {
    ShowDailyChampions(*this);
    const DayChoice choice = SelectDay(*this);
    if (choice == DayChoice::kQuit) return;
    const bool dayChosen = choice == DayChoice::kDayChosen;
    if (dayChosen) PlayDeck(*this, PrepareDeck(*this));
    if (!EndOfGame(*this, dayChosen)) return;
  }
}

void Game::LeaveDoor() {
  UpdateTopTen(*this, state.monthTotal);
  ShowTopTen(*this, "Y");
  bbs_.DoorExit("Y");
}

}  // namespace zandor
