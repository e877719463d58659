// Zandor Cards: the call's main flow and its values for the call.
#pragma once

#include <array>
#include <string>

#include "bbs/door.hpp"
#include "game/rules/cards.hpp"
#include "game/rules/champions.hpp"
#include "game/rules/door_identity.hpp"
#include "game/rules/top_ten.hpp"
#include "game/screens/day_in_play.hpp"
#include "game/screens/hand_play.hpp"
#include "game/store/game_store.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

class Game {
 public:
  // directory holds the game's files ("." for the one the door runs in).
  Game(Terminal& terminal, BbsLink& bbs, std::string directory = ".");

  // The whole call, from the door's start to its exit. Ends by DoorEnd.
  [[noreturn]] void Run();

  Terminal& term() { return term_; }
  BbsLink& bbs() { return bbs_; }
  CallerInfo& caller() { return caller_; }

  // ---- The steps of the call between the screens and the store ----
  // The caller's record in the register: playerNumber and players.user.
  void FindPlayer();
  // The day table from the player file, when there is one.
  void ReadPlayerFile();
  // today and daysInMonth from the date the score files were prepared for.
  void ComputeDateValues();
  // The score files made ready for the call (and the month rolled over when
  // it changed): monthName.
  void PrepareScoreFiles();
  // The champions of the month as score.fil has them.
  void LoadDailyChampions();
  // The caller's month total into the top ten and its bulletins: topTen.
  void EnterTopTen(std::int32_t total);
  // The settings, the caller's days and the champions as they stand, then
  // the calendar.
  void ShowCalendar();
  // What the hands of the chosen day play on.
  DayTable Table();
  // Saves the call's records and asks for another day; true on Y. Without a
  // chosen day the saved game and the daily high are skipped.
  bool EndOfGame(bool dayChosen);
  // For the door's end by a hang-up, a signal, the time or idle limit or the
  // sysop: the day in play is saved as a Q at the wager saves it (the day's
  // files and the daily high), and when a day was played in this call the
  // month total goes into the top ten as leaving by the menus puts it.
  void SaveDayOnDoorEnd();

  GameState state;
  Settings settings;
  DeckTables deck;
  PlayerTables players;
  ChampionTable champions;
  TopTenTable topTen;
  GameStore store;

 private:
  void RunStartUp();
  void ReadSettings();
  void DayLoop();
  [[noreturn]] void LeaveDoor();
  // Another node rolled the month over during this call: the caller is told
  // and the door ends without saving.
  [[noreturn]] void LeaveAfterTheMonth();
  // The player's lock for the call; a player already playing on another
  // line is told so and the door ends, having changed nothing of theirs.
  void HoldThePlayer();
  // A notice on a cleared screen, a moment to read it, and the goodbye.
  [[noreturn]] void EndWithNotice(std::string_view first, std::string_view second);

  Terminal& term_;
  BbsLink& bbs_;
  CallerInfo& caller_;
  UniqueFd playerLock_;
};

// Everything one call of the door holds, on the platform it runs on. Tests
// build one on fakes; main builds one on the real machine.
class Door {
 public:
  Door(Platform& platform, std::string commandTail, std::string gameDirectory = ".")
      : term(platform, caller),
        bbs(term, std::move(commandTail)),
        game(term, bbs, std::move(gameDirectory)) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Runs the call to its end; the exit code for the BBS (always 0).
  int Run();

  CallerInfo caller;
  Terminal term;
  BbsLink bbs;
  Game game;
};

}  // namespace zandor
