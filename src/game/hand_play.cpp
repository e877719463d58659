#include "game/hand_play.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "game/deck.hpp"
#include "game/game.hpp"
#include "game/players.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr int kFg = 15;  // the panel's bright white
constexpr int kBg = 5;   // on the play screen's magenta
// The credits are drawn and updated from one column: a first drawing one
// column further right left the last digit of a five-digit amount standing
// beside every later update (15000 read as 150000).
constexpr int kCreditsColumn = 66;
// The stored width of a champion's name; a shorter holder is padded to it so
// that the caller's name and the champion's never leave each other's tail.
constexpr std::size_t kHolderWidth = 20;

// STR: a blank before a number that is not negative.
std::string Str(long long n) { return (n >= 0 ? " " : "") + TextOfNumber(n); }
std::string Last(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}
std::string R2(long long n) { return Last(" " + Str(n), 2); }
std::string L6(long long n) { return (Str(n) + "      ").substr(0, 6); }
std::string R6(long long n) { return Last("    " + Str(n), 6); }

void Show(Game& game, std::string_view text, int fg, int row, int col, int codes = 0) {
  game.term().DisplayText(text, fg, kBg, 0, 0, row, col, 0, 0, 0, codes);
}

std::string WithoutLeadingBlanks(std::string_view name, std::size_t most) {
  std::size_t n = 0;
  while (n < most && n < name.size() && name[n] == ' ') ++n;
  return std::string(name.substr(n));
}

// Red suits in bright red, or in red with dark set.
std::string Coloured(std::string name, bool dark = false) {
  if (name.empty() || !IsRedSymbol(name.back())) return name;
  return (dark ? "*^" : "^") + name + "^";
}

void ShowPanelCounts(Game& game) {
  Show(game, R2(game.state.currentWon), kFg, 8, 66);
  Show(game, R2(game.state.currentLost), kFg, 9, 66);
}

// Swaps deck positions a and b (1-based): code, name and suit move together.
void SwapPositions(DeckTables& deck, int a, int b) {
  std::swap(deck.deckCard[a - 1], deck.deckCard[b - 1]);
  std::swap(deck.cardName[a - 1], deck.cardName[b - 1]);
  std::swap(deck.cardSuit[a - 1], deck.cardSuit[b - 1]);
}

void SetSeen(Game& game, int p) { game.state.cardSeen[p - 1] = 1; }

// The wager by the number rule without its 16-bit limit, or nothing on Q.
bool AskWager(Game& game, std::int16_t& wager) {
  Terminal& term = game.term();
  const std::int16_t credits = game.state.credits;
  for (;;) {
    term.GetInput(1, 180, 15, kBg, 5, "Enter Wager (0-" + Str(credits) + "):", 14, kBg, 22, 1, 1);
    if (term.inputAnswer == "Q" || term.inputAnswer == "q") return false;
    // Rounds halves to even in the default rounding mode, like the number rule.
    const double asked = std::nearbyint(ValueOfText(term.inputAnswer));
    if (asked > credits) {
      Show(game, std::string(39, ' '), kFg, 22, 1);
      Show(game, "Your maximum bet is:" + Str(credits), kFg, 22, 1);
      term.PressEnter();
    }
    if (asked < 0 || asked > credits) {
      Show(game, std::string(39, ' '), kFg, 22, 1);
      continue;
    }
    wager = static_cast<std::int16_t>(asked);
    return true;
  }
}

// Third card against the outer ones: the credits, the counts and the card
// seen. Nothing is shown here, so the hand is settled before the caller can
// see how it went.
struct Settlement {
  bool won = false;
  bool belowLow = false;
  std::int64_t winnings = 0;
};

Settlement SettleHand(Game& game, int p, int payoff, std::int16_t wager) {
  GameState& state = game.state;
  const DeckTables& deck = game.deck;
  const int low = deck.deckCard[p - 1];
  const int high = deck.deckCard[p];
  const int third = deck.deckCard[p + 1];
  SetSeen(game, p + 2);
  Settlement result;
  if (third < low || third > high) {
    state.credits = static_cast<std::int16_t>(state.credits - wager);
    ++state.currentLost;
    result.belowLow = third < low;
    return result;
  }
  // The credit fields are 16 bits wide: a win stops at their top.
  result.won = true;
  result.winnings =
      std::min<std::int64_t>(std::int64_t{payoff} * wager, kMaxCredits - state.credits);
  state.credits = static_cast<std::int16_t>(state.credits + result.winnings);
  ++state.currentWon;
  return result;
}

// Lines 19 and 20: how the hand went.
void ShowResult(Game& game, int p, const Settlement& result) {
  const DeckTables& deck = game.deck;
  const std::string thirdName = Coloured(WithoutLeadingBlanks(deck.cardName[p + 1], 99));
  const std::string lowName = WithoutLeadingBlanks(deck.cardName[p - 1], 2);
  const std::string highName = WithoutLeadingBlanks(deck.cardName[p], 2);
  if (!result.won) {
    Show(game, "You lose!  ", 7, 19, 1);
    const std::string text = result.belowLow
                                 ? thirdName + " }is less than} " + Coloured(lowName) + "}.}"
                                 : thirdName + " }is greater than} " + Coloured(highName) + "}.}";
    Show(game, text, 0, 20, 1, 1);
    return;
  }
  Show(game, "}You win}" + Str(result.winnings) + " }credits!}", 1, 19, 1, 1);
  Show(game,
       thirdName + " }is greater than} " + Coloured(lowName) + " }and less than} " +
           Coloured(highName, true) + "}.}",
       0, 20, 1, 1);
}

void ShowNewHighLine(Game& game, bool newHigh) {
  Show(game, newHigh ? "New High!" : std::string(10, ' '), 0, 13, 60, 1);
}

// One hand from deck position p; false when the day's game ends with it.
bool PlayHand(Game& game, int p) {
  GameState& state = game.state;
  state.handNumber = static_cast<std::int16_t>((p + 2) / 3);
  Show(game, R2(state.handNumber) + " of 14", kFg, 6, 66);
  ShowPanelCounts(game);
  ShowNewHighLine(game, ShowDayHigh(game));

  if (game.deck.deckCard[p - 1] > game.deck.deckCard[p]) SwapPositions(game.deck, p, p + 1);
  DrawCard(game, 1, p);
  SetSeen(game, p);
  DrawCard(game, 3, p + 1);
  SetSeen(game, p + 1);

  const HandOdds odds = OddsOfHand(game, p);
  // Each count keeps the blank STR puts before it, so two blanks follow
  // "out of": "Odds: 3 out of  50".
  Show(game,
       "`Odds:" + Str(odds.winningCards) + " out of " + Str(odds.unseenCards) +
           "`  Payoff:" + Str(odds.payoff) + ":" + Str(1) + "  ",
       0, 21, 1, 1);
  Show(game, std::string(43, ' '), kFg, 22, 1);

  std::int16_t wager = 0;
  if (!AskWager(game, wager)) return false;

  // Settled and on disk before the third card shows: a caller who hangs up
  // (or a door killed) once it is on the screen cannot take the wager back.
  const Settlement result = SettleHand(game, p, odds.payoff, wager);
  SaveDayInPlay(game, files::Sync::kNone);
  DrawCard(game, 2, p + 2);
  ShowResult(game, p, result);
  if (state.credits == 0) return false;

  Show(game, L6(state.credits), kFg, 5, kCreditsColumn);
  ShowPanelCounts(game);
  if (ShowDayHigh(game)) ShowNewHighLine(game, true);

  game.term().PressEnter();
  Show(game, std::string(45, ' '), kFg, 20, 1);
  Show(game, std::string(27, ' '), kFg, 19, 1);
  if (p != kLastHandPosition) ClearMiddleCard(game);
  return true;
}

}  // namespace

HandOdds OddsOfHand(const Game& game, int p) {
  const DeckTables& deck = game.deck;
  const int low = deck.deckCard[p - 1];
  const int high = deck.deckCard[p];
  HandOdds odds;
  odds.winningCards = high - low - 1;
  for (int j = 0; j < kDeckSize; ++j) {
    const int code = deck.deckCard[j];
    if (game.state.cardSeen[j] == 1 && low < code && code < high) --odds.winningCards;
  }
  odds.unseenCards = 53 - 3 * ((p + 2) / 3);
  odds.payoff = odds.winningCards > 0 ? odds.unseenCards / odds.winningCards : 0;
  return odds;
}

namespace {

// Names come from the BBS and may be longer than the panel is wide; past its
// border they would wrap at column 80 and break the screen.
std::string PanelName(std::string_view name) {
  constexpr std::size_t kPanelNameWidth = 21;  // columns 57 to 77, a blank before the frame
  return std::string(name.substr(0, kPanelNameWidth));
}

}  // namespace

void ShowPlayScreen(Game& game) {
  GameState& state = game.state;
  if (!game.handPlay.keepPlayScreen) {
    try {
      game.term().ShowAnsiFile("play.ans", 0, 1);
    } catch (const DoorError&) {
      // A play screen that cannot be read (a directory of that name, a file
      // the door may not open) must not end the day's game: it counts as
      // missing.
      game.term().ReportMissingFile();
    }
    Show(game, PanelName(PlayerName(game.caller().fullName)), kFg, 2, 57);
    Show(game, Str(state.chosenDay) + " " + state.monthName, kFg, 3, 61);
    Show(game, L6(state.credits), kFg, 5, kCreditsColumn);
  }
  game.handPlay.keepPlayScreen = false;
  Show(game, R2(state.currentDeck) + " of" + Str(state.deckLimit), kFg, 7, 66);
}

bool ShowDayHigh(Game& game) {
  const GameState& state = game.state;
  const int day = state.chosenDay;
  std::string holder;
  std::int32_t score = 0;
  if (day >= 1 && day <= 31) {
    holder = game.champions.championName[day];
    score = game.champions.championScore[day];
  }
  bool newHigh = false;
  if (score < state.credits) {
    holder = PlayerName(game.caller().fullName);
    score = state.credits;
    newHigh = true;
  }
  holder = PanelName(holder);
  if (holder.size() < kHolderWidth) holder.resize(kHolderWidth, ' ');
  Show(game, holder, kFg, 11, 57);
  Show(game, R6(score), kFg, 12, 60);
  return newHigh;
}

void PlayDeck(Game& game, int firstPosition) {
  GameState& state = game.state;
  // Hands start at 1, 4, ..., 40; anything else would deal across two hands.
  int p = firstPosition < 1 ? 1 : firstPosition - (firstPosition - 1) % 3;
  for (;;) {
    ShowPlayScreen(game);
    for (; p <= kLastHandPosition; p += 3) {
      if (!PlayHand(game, p)) return;
    }
    // A day whose deck number is already past a lowered limit ends after
    // the deck it is on.
    if (state.currentDeck >= state.deckLimit) return;
    Show(game, "Shuffling a new Deck...", kFg, 22, 1);
    state.cardSeen.fill(0);
    game.term().PressEnter();
    ClearMiddleCard(game);
    ++state.currentDeck;
    game.handPlay.keepPlayScreen = true;
    p = PrepareNextDeck(game);
  }
}

}  // namespace zandor
