#include "game/screens/hand_play.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "game/rules/hand.hpp"
#include "game/rules/names.hpp"
#include "record/name_fit.hpp"
#include "game/screens/number_text_on_screen.hpp"
#include "game/screens/questions.hpp"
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

std::string Last(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}
std::string R2(long long n) { return Last(" " + Str(n), 2); }
std::string L6(long long n) { return (Str(n) + "      ").substr(0, 6); }
std::string R6(long long n) { return Last("    " + Str(n), 6); }

// The play screen's cards, each 16 columns right of the last.
int CardColumn(int screenPosition) { return 16 * screenPosition - 15; }

// Text on the play screen's magenta at (row, col), with inline codes or without.
void Show(Terminal& term, std::string_view text, int fg, int row, int col, bool codes = false) {
  term.DisplayText(text, {.fg = fg, .bg = kBg, .row = row, .col = col, .codes = codes});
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

void ShowPanelCounts(Terminal& term, const GameState& state) {
  Show(term, R2(state.currentWon), kFg, 8, 66);
  Show(term, R2(state.currentLost), kFg, 9, 66);
}

// Swaps deck positions a and b (1-based): code, name and suit move together.
void SwapPositions(DeckTables& deck, int a, int b) {
  std::swap(deck.deckCard[a - 1], deck.deckCard[b - 1]);
  std::swap(deck.cardName[a - 1], deck.cardName[b - 1]);
  std::swap(deck.cardSuit[a - 1], deck.cardSuit[b - 1]);
}

// The wager by the number rule without its 16-bit limit, or nothing on Q.
bool AskWager(Terminal& term, std::int16_t credits, std::int16_t& wager) {
  for (;;) {
    const Answer answer = term.GetInput(WagerQuestion(credits));
    if (answer.text == "Q" || answer.text == "q") return false;
    // Rounds halves to even in the default rounding mode, like the number
    // rule. No answer in time is refused as one below 0 is: its row is
    // blanked and the wager asked again.
    const double asked = answer.TimedOut() ? -1.0 : std::nearbyint(ValueOfText(answer.text));
    if (asked > credits) {
      Show(term, std::string(39, ' '), kFg, 22, 1);
      Show(term, "Your maximum bet is:" + Str(credits), kFg, 22, 1);
      term.PressEnter();
    }
    if (asked < 0 || asked > credits) {
      Show(term, std::string(39, ' '), kFg, 22, 1);
      continue;
    }
    wager = static_cast<std::int16_t>(asked);
    return true;
  }
}

// Lines 19 and 20: how the hand went.
void ShowResult(Terminal& term, const DeckCards& deck, int p, const Settlement& result) {
  const std::string thirdName = Coloured(WithoutLeadingBlanks(deck.cardName[p + 1], 99));
  const std::string lowName = WithoutLeadingBlanks(deck.cardName[p - 1], 2);
  const std::string highName = WithoutLeadingBlanks(deck.cardName[p], 2);
  if (!result.won) {
    Show(term, "You lose!  ", 7, 19, 1);
    const std::string text = result.belowLow
                                 ? thirdName + " }is less than} " + Coloured(lowName) + "}.}"
                                 : thirdName + " }is greater than} " + Coloured(highName) + "}.}";
    Show(term, text, 0, 20, 1, true);
    return;
  }
  Show(term, "}You win}" + Str(result.winnings) + " }credits!}", 1, 19, 1, true);
  Show(term,
       thirdName + " }is greater than} " + Coloured(lowName) + " }and less than} " +
           Coloured(highName, true) + "}.}",
       0, 20, 1, true);
}

void ShowNewHighLine(Terminal& term, bool newHigh) {
  Show(term, newHigh ? "New High!" : std::string(10, ' '), 0, 13, 60, true);
}

// Marks deck position p (1-based) seen.
void SetSeen(GameState& state, int p) { state.cardSeen[p - 1] = 1; }

// One hand from deck position p; false when the day's game ends with it.
bool PlayHand(DayTable& table, int p) {
  Terminal& term = table.term;
  GameState& state = table.state;
  DeckTables& deck = table.deck;
  state.handNumber = static_cast<std::int16_t>((p + 2) / 3);
  Show(term, R2(state.handNumber) + " of 14", kFg, 6, 66);
  ShowPanelCounts(term, state);
  ShowNewHighLine(term, ShowDayHigh(term, state, table.champions, table.playerName));

  if (deck.deckCard[p - 1] > deck.deckCard[p]) SwapPositions(deck, p, p + 1);
  DrawCard(term, deck, 1, p);
  SetSeen(state, p);
  DrawCard(term, deck, 3, p + 1);
  SetSeen(state, p + 1);

  const HandOdds odds = OddsOfHand(deck, state.cardSeen, p);
  // Each count keeps the blank STR puts before it, so two blanks follow
  // "out of": "Odds: 3 out of  50".
  Show(term,
       "`Odds:" + Str(odds.winningCards) + " out of " + Str(odds.unseenCards) +
           "`  Payoff:" + Str(odds.payoff) + ":" + Str(1) + "  ",
       0, 21, 1, true);
  Show(term, std::string(43, ' '), kFg, 22, 1);

  std::int16_t wager = 0;
  if (!AskWager(term, state.credits, wager)) return false;

  // Settled and on disk before the third card shows: a caller who hangs up
  // (or a door killed) once it is on the screen cannot take the wager back.
  SetSeen(state, p + 2);
  const Settlement result = SettleWager(deck.deckCard[p - 1], deck.deckCard[p],
                                        deck.deckCard[p + 1], odds.payoff, wager, state.credits);
  state.credits = result.credits;
  ++(result.won ? state.currentWon : state.currentLost);
  SaveDayInPlay(table.store, state, table.days);
  DrawCard(term, deck, 2, p + 2);
  ShowResult(term, deck, p, result);
  // The panel shows the hand's outcome also when it ends the day: beside
  // "play another day?" the caller reads the day as it ended.
  Show(term, L6(state.credits), kFg, 5, kCreditsColumn);
  ShowPanelCounts(term, state);
  if (ShowDayHigh(term, state, table.champions, table.playerName)) ShowNewHighLine(term, true);
  if (state.credits == 0) return false;

  term.PressEnter();
  Show(term, std::string(45, ' '), kFg, 20, 1);
  Show(term, std::string(27, ' '), kFg, 19, 1);
  if (p != kLastHandPosition) ClearMiddleCard(term);
  return true;
}

// Names come from the BBS and may be longer than the panel is wide; past its
// border they would wrap at column 80 and break the screen.
std::string PanelName(std::string_view name) {
  constexpr std::size_t kPanelNameWidth = 21;  // columns 57 to 77, a blank before the frame
  return FitName(name, kPanelNameWidth);
}

void TakeCards(DeckTables& deck, const DeckCards& cards) { static_cast<DeckCards&>(deck) = cards; }

int PrepareDeckOf(DayTable& table, bool resume) {
  GameState& state = table.state;
  DeckTables& deck = table.deck;
  if (state.currentDeck == 0) state.currentDeck = 1;
  const std::int16_t deckLoaded = state.currentDeck;
  std::optional<DeckCards> cards = table.store.LoadDayDeck(state.chosenDay, state.currentDeck);
  if (resume) LoadSavedGame(table.store, state, table.days);
  // The saved game is of another deck: play that deck's cards.
  if (state.currentDeck != deckLoaded) {
    cards = table.store.LoadDayDeck(state.chosenDay, state.currentDeck);
  }
  deck.deckFromFile = cards.has_value();
  if (cards) TakeCards(deck, *cards);
  // A day's game goes on after its hands played; a next deck starts afresh.
  const int played = std::max(0, state.currentWon + state.currentLost);
  const int hand = resume ? HandAfter(played) : 1;
  if (!deck.deckFromFile) {
    // A deck file that has gone gets a new shuffle, yet the hands played of
    // the deck stay played: the day goes on at the same hand, the cards
    // before it out of play, so the day's decks are still counted right.
    ShuffleDeck(table);
    state.cardSeen = SeenBeforeHand(hand);
  }
  return 3 * hand - 2;
}

}  // namespace

void ShuffleDeck(DayTable& table) {
  DeckTables& deck = table.deck;
  const double seed = TimerSeconds(table.term.platform().clock.Now());
  const std::array<std::int16_t, kDeckSize> codes = ShuffledCodes(deck.random, seed);
  TakeCards(deck, table.store.DealDeck(table.state.chosenDay, table.state.currentDeck, codes,
                                       deck.deckFromFile));
}

int PrepareDeck(DayTable& table) { return PrepareDeckOf(table, true); }

int PrepareNextDeck(DayTable& table) { return PrepareDeckOf(table, false); }

void ShowPlayScreen(DayTable& table) {
  Terminal& term = table.term;
  const GameState& state = table.state;
  if (!table.keepPlayScreen) {
    try {
      term.ShowAnsiFile(table.store.PathOf("play.ans"), {.clearFirst = true});
    } catch (const DoorError&) {
      // A play screen that cannot be read (a directory of that name, a file
      // the door may not open) must not end the day's game: it counts as
      // missing.
      term.ReportMissingFile();
    }
    Show(term, PanelName(table.playerName), kFg, 2, 57);
    Show(term, Str(state.chosenDay) + " " + state.monthName, kFg, 3, 61);
    Show(term, L6(state.credits), kFg, 5, kCreditsColumn);
  }
  table.keepPlayScreen = false;
  Show(term, R2(state.currentDeck) + " of" + Str(state.deckLimit), kFg, 7, 66);
}

bool ShowDayHigh(Terminal& term, const GameState& state, const ChampionTable& champions,
                 std::string_view playerName) {
  const int day = state.chosenDay;
  std::string holder;
  std::int32_t score = 0;
  if (day >= 1 && day <= 31) {
    holder = ShownName(champions.championName[day]);
    score = champions.championScore[day];
  }
  bool newHigh = false;
  if (score < state.credits) {
    holder = std::string(playerName);
    score = state.credits;
    newHigh = true;
  }
  holder = PanelName(holder);
  if (holder.size() < kHolderWidth) holder.resize(kHolderWidth, ' ');
  Show(term, holder, kFg, 11, 57);
  Show(term, R6(score), kFg, 12, 60);
  return newHigh;
}

void PlayDeck(DayTable& table, int firstPosition) {
  GameState& state = table.state;
  // Hands start at 1, 4, ..., 40; anything else would deal across two hands.
  int p = firstPosition < 1 ? 1 : firstPosition - (firstPosition - 1) % 3;
  for (;;) {
    ShowPlayScreen(table);
    for (; p <= kLastHandPosition; p += 3) {
      if (!PlayHand(table, p)) return;
    }
    // A day whose deck number is already past a lowered limit ends after
    // the deck it is on.
    if (state.currentDeck >= state.deckLimit) return;
    Show(table.term, "Shuffling a new Deck...", kFg, 22, 1);
    state.cardSeen.fill(0);
    table.term.PressEnter();
    ClearMiddleCard(table.term);
    ++state.currentDeck;
    table.keepPlayScreen = true;
    p = PrepareNextDeck(table);
  }
}

void DrawCard(Terminal& term, DeckTables& deck, int screenPosition, int p) {
  const std::array<std::string, kFaceRows> lines =
      CardFaceLines(deck.cardFace, deck.cardName.at(static_cast<std::size_t>(p - 1)));
  for (int row = 1; row <= kFaceRows; ++row) {
    term.DisplayText(
        lines[row - 1],
        {.fg = 0, .bg = 7, .row = row + 1, .col = CardColumn(screenPosition), .codes = true});
  }
}

void ClearMiddleCard(Terminal& term) {
  const std::string blanks(kFaceColumns, ' ');
  for (int row = 1; row <= kFaceRows; ++row) {
    term.DisplayText(blanks, {.fg = 5, .bg = 5, .row = row + 1, .col = CardColumn(2)});
  }
}

}  // namespace zandor
