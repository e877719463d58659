// Zandor Cards: the game's main flow and its shared values for the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bbs/door.hpp"
#include "game/deck.hpp"
#include "game/hand_play.hpp"
#include "game/players.hpp"
#include "game/score_tables.hpp"
#include "game/top_ten.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

struct GameState {
  std::int16_t playerNumber = 0;
  std::int16_t today = 0;
  std::int16_t daysInMonth = 0;
  std::string monthName;
  std::int16_t deckLimit = 0;
  std::int16_t startCredits = 0;
  std::int16_t chosenDay = 0;
  std::int16_t credits = 0;
  std::int16_t currentDeck = 0;
  std::int16_t currentWon = 0;
  std::int16_t currentLost = 0;
  std::int16_t handNumber = 0;
  std::array<std::int16_t, 52> cardSeen{};
  std::int32_t monthTotal = 0;
};

// The door's identity.
inline constexpr std::string_view kDoorTitle = "Zandor Cards";
inline constexpr std::string_view kDoorVersion = " 1.11";
inline constexpr std::string_view kDoorAbbrev = "ZDR";
inline constexpr std::int16_t kKeyboardTimeout = 240;
inline constexpr std::string_view kAuthorCredit = "Orrin Vaskel";

// Settings used when local mode names no configuration file, or the file
// has no settings lines.
inline constexpr std::string_view kDefaultDeckLimit = "3";
inline constexpr std::string_view kDefaultStartCredits = "100";

class Game {
 public:
  Game(Terminal& terminal, BbsLink& bbs);

  // The whole call, from the door's start to its exit. Ends by DoorEnd.
  [[noreturn]] void Run();

  Terminal& term() { return term_; }
  BbsLink& bbs() { return bbs_; }
  CallerInfo& caller() { return caller_; }

  GameState state;
  // The game's four settings lines as read (two unused, deck limit, credits).
  std::array<std::string, 4> settingsLines;
  // ---- The tables each game module keeps for the whole call ----
  DeckTables deck;
  HandPlayTables handPlay;
  PlayerTables players;
  ChampionTable champions;
  TopTenTable topTen;

 private:
  void RunStartUp();
  void ReadSettingsLines();
  void AskToContinueWithoutAnsi();
  void ShowOpeningScreen();
  void DayLoop();
  [[noreturn]] void LeaveDoor();

  Terminal& term_;
  BbsLink& bbs_;
  CallerInfo& caller_;
};

}  // namespace zandor

namespace zandor {

// Everything one call of the door holds, on the platform it runs on. Tests
// build one on fakes; main builds one on the real machine.
class Door {
 public:
  Door(Platform& platform, std::string commandTail)
      : term(platform, caller), bbs(term, std::move(commandTail)), game(term, bbs) {}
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
