// The call from start to exit: start-up, the opening, the day loop, leaving.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/rules/names.hpp"
#include "game/screens/calendar.hpp"
#include "game/screens/game.hpp"
#include "game/screens/opening.hpp"
#include "game/screens/top_ten_screen.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

// Place numbers the game's error trap reports.
constexpr int kPlaceSettings = 10;
constexpr int kPlaceOpening = 20;
constexpr int kPlaceDayLoop = 30;
constexpr int kPlaceScoreFiles = 40;
constexpr int kPlacePlayer = 50;
constexpr int kPlaceLeaving = 60;

}  // namespace

Game::Game(Terminal& terminal, BbsLink& bbs, std::string directory)
    : store(
          std::move(directory), terminal.lockWaiter(), terminal.platform().clock,
          terminal.platform().scripts,
          [&bbs](std::string_view warning) { bbs.LogWarning(warning); },
          // The reset script may take a while, and the door waits for it
          // without its usual wait: what it said so far leaves first.
          [&terminal] { terminal.platform().link.Flush(); }),
      term_(terminal),
      bbs_(bbs),
      caller_(terminal.caller()) {}

int Door::Run() {
  try {
    try {
      game.Run();
    } catch (const DoorError& e) {
      bbs.LogError(e.code, e.place, e.shown, e.forCaller);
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
  try {
    RunStartUp();
    try {
      DayLoop();
    } catch (const DoorError& e) {
      bbs_.LogError(e.code, e.place != 0 ? e.place : kPlaceDayLoop, e.shown, e.forCaller);
    }
    try {
      LeaveDoor();
    } catch (const DoorError& e) {
      bbs_.LogError(e.code, e.place != 0 ? e.place : kPlaceLeaving, e.shown, e.forCaller);
    }
  } catch (const MonthOver&) {
    LeaveAfterTheMonth();
  }
}

void Game::LeaveAfterTheMonth() {
  // What this call still holds is of the old month, whose files the reset
  // has taken away: the day in play is not saved at the door's end either,
  // and the month total goes into no top ten.
  players.dayInPlay = false;
  players.totalToEnter = false;
  EndWithNotice("The month has ended while you played: a new month has begun.",
                "Nothing more is saved for the old month. Call again to play the new one.");
}

void Game::EndWithNotice(std::string_view first, std::string_view second) {
  term_.ClearScreen(0);
  term_.DisplayText(first, {.fg = 14, .row = 10, .col = 1, .lineEnd = true, .centre = true});
  term_.DisplayText(second, {.lineEnd = true, .centre = true});
  term_.Delay(3);
  bbs_.DoorExit(ExitMode::kGoodbye);
}

void Game::HoldThePlayer() {
  playerLock_.reset();
  playerLock_ = store.TakePlayerLock(state.playerNumber);
  if (playerLock_) return;
  // Two lines of one player would meet the same cards, and one could bet
  // on a hand the other has already seen settle.
  EndWithNotice("You are already playing Zandor Cards on another line.",
                "One line at a time, please: this call ends here.");
}

void Game::ReadSettings() {
  // A number too large for its field is said with its line, before the first
  // calendar would find it.
  const bool gtuser = caller_.dropFileType == kDropGtuserBbs;
  const int firstLine = gtuser ? 7 : 5;
  files::TextReader& config = bbs_.configFile();
  if (config.IsOpen()) {
    try {
      settings = GameStore::ReadSettings(config, bbs_.configPath(), firstLine);
    } catch (DoorError& e) {
      // Many doors need only the first four lines; this one needs four more.
      if (e.code == err::kInputPastEnd) {
        e.shown = bbs_.configPath() + " ends before the game's settings (lines " +
                  (gtuser ? "7 to 10)" : "5 to 8)");
      }
      throw;
    }
    return;
  }
  // Local mode opens no configuration file of its own; when the command
  // names one, its settings lines are used, after the drop-file lines.
  settings = GameStore::LocalSettings(bbs_.configPath(), firstLine);
}

void Game::RunStartUp() {
  caller_.doorTitle = kDoorTitle;
  caller_.doorVersion = kDoorVersion;
  caller_.authorCredit = kAuthorCredit;
  caller_.keyboardTimeout = kKeyboardTimeout;
  bbs_.DoorStart();
  int place = kPlaceSettings;
  try {
    ReadSettings();
    deck.cardFace = FramedFace();
    bbs_.DetectAnsi();
    bbs_.DetectUtf8();
    if (!caller_.ansi) AskToContinueWithoutAnsi(term_, bbs_);
    caller_.ansi = true;
    place = kPlaceOpening;
    CheckSharedLock(term_, store);
    ShowOpeningScreen(term_, store);
    place = kPlaceScoreFiles;
    PrepareScoreFiles();
    store.CreateRegisterIfMissing();
    place = kPlacePlayer;
    OfferInstructions(term_, store);
    FindPlayer();
    HoldThePlayer();
    ComputeDateValues();
  } catch (const DoorError& e) {
    bbs_.LogError(e.code, e.place != 0 ? e.place : place, e.shown, e.forCaller);
  }
}

void Game::DayLoop() {
  // Every end the terminal makes (hang-up, stop signal, time and idle limits,
  // the sysop's drop key) passes here first, so a day in play is kept.
  term_.exitHandler = [this, doorEnd = std::move(term_.exitHandler)](ExitMode mode) {
    SaveDayOnDoorEnd();
    if (doorEnd) doorEnd(mode);
  };
  for (;;) {
    ShowCalendar();
    const DayChoice choice = SelectDay(term_, state, players.days);
    if (choice == DayChoice::kQuit) return;
    const bool dayChosen = choice == DayChoice::kDayChosen;
    if (dayChosen) {
      DayTable table = Table();
      const int position = PrepareDeck(table);
      players.dayInPlay = true;
      players.totalToEnter = true;
      PlayDeck(table, position);
    }
    if (!EndOfGame(dayChosen)) return;
  }
}

void Game::LeaveDoor() {
  // The player file's total, as the calendar last read it or this call
  // saved it: days kept by a call that ended by a hang-up count too.
  state.monthTotal = MonthTotal(players.days);
  // Still to enter until it is in: a caller who hangs up while the top ten
  // waits for another node's lock has it entered on the door's way out.
  players.totalToEnter = true;
  EnterTopTen(state.monthTotal);
  players.totalToEnter = false;
  ShowTopTen(term_, store, topTen.bulletinName, TopTenOffer::kAsk);
  bbs_.DoorExit(ExitMode::kGoodbye);
}

void Game::FindPlayer() {
  const PlayerClaim claim = store.ClaimPlayer(PlayerName(caller_.fullName));
  state.playerNumber = claim.playerNumber;
  players.user = claim.user;
}

void Game::ReadPlayerFile() {
  if (const auto days = store.LoadDays(state.playerNumber, state.deckLimit)) players.days = *days;
}

void Game::ComputeDateValues() {
  // The month the score files were prepared for: a caller who reads the
  // instructions past midnight at the month's end plays on in the month
  // the call began in, with its days; the clock before they are prepared.
  const std::string& prepared = store.CallDate();
  const MonthDay date =
      MonthDayOf(prepared.empty() ? DateText(term_.platform().clock.Now()) : prepared);
  state.today = date.today;
  state.daysInMonth = date.daysInMonth;
}

void Game::PrepareScoreFiles() {
  state.monthName = store.PrepareScoreFiles();
  // A league board takes in what its mailer brought before the first deal.
  store.ImportLeague();
}

void Game::LoadDailyChampions() { champions = store.LoadDailyChampions(); }

void Game::EnterTopTen(std::int32_t total) {
  topTen = store.UpdateTopTen(PlayerName(caller_.fullName), total, caller_.doorTitle);
}

void Game::ShowCalendar() {
  state.deckLimit = settings.deckLimit;
  state.startCredits = settings.startCredits;
  ReadPlayerFile();
  LoadDailyChampions();
  const std::optional<GameStore::LeagueDays> league = store.LeagueCalendar();
  ShowDailyChampions(term_, state, players.days, champions, league ? &*league : nullptr);
}

DayTable Game::Table() {
  return {term_, store, state, deck, players.days, champions,
          ShownName(PlayerName(caller_.fullName))};
}

bool Game::EndOfGame(bool dayChosen) {
  store.WriteUserRecord(state.playerNumber, players.user);
  if (dayChosen) {
    SaveDayInPlay(store, state, players.days);
    store.RecordDailyHigh(state.chosenDay, PlayerName(caller_.fullName), state.credits);
  } else {
    state.monthTotal = MonthTotal(players.days);
    store.SavePlayerFile(state.playerNumber, players.days);
  }
  players.dayInPlay = false;
  if (!AskAnotherDay(term_)) return false;
  state.handNumber = 0;
  state.currentWon = 0;
  state.currentLost = 0;
  state.currentDeck = 0;
  state.cardSeen.fill(0);
  return true;
}

void Game::SaveDayOnDoorEnd() {
  // Once only, even when the end comes again while this runs.
  const bool dayInPlay = std::exchange(players.dayInPlay, false);
  const bool totalToEnter = std::exchange(players.totalToEnter, false);
  // Each step on its own: a save that fails (a full disk) still leaves the
  // settled hands on disk, and their total is still the caller's.
  const auto attempt = [](const auto& step) {
    try {
      step();
    } catch (const DoorError&) {
      // The door's end goes on.
    } catch (const MonthOver&) {
      // The day belongs to a month that is over: nothing to keep.
    }
  };
  // The register record is left alone: it has not changed since the call
  // found it, and the caller is gone.
  if (dayInPlay) {
    attempt([&] { SaveDayInPlay(store, state, players.days); });
    attempt([&] { store.RecordDailyHigh(state.chosenDay, PlayerName(caller_.fullName), state.credits); });
  }
  if (totalToEnter) attempt([&] { EnterTopTen(MonthTotal(players.days)); });
}

}  // namespace zandor
