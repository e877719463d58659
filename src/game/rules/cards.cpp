#include "game/rules/cards.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr int kPlaceDeck = 50;
constexpr int kDeckFileLines = 3 * kDeckSize;

// A face cell: 0 is the suit symbol, anything else the character itself.
struct FaceCell {
  int col;
  int row;
  unsigned char ch;
};
constexpr unsigned char kSym = 0;
constexpr unsigned char kBlock = 219;
constexpr unsigned char kHalfBlock = 220;

// The four corners of 4 to 8, and the middle row of 6 to 8.
constexpr FaceCell kFour[] = {{5, 4, kSym}, {5, 8, kSym}, {9, 4, kSym}, {9, 8, kSym}};
constexpr FaceCell kSixSides[] = {{5, 6, kSym}, {9, 6, kSym}};

struct FacePattern {
  std::string_view rank;
  std::vector<std::span<const FaceCell>> parts;
};

constexpr FaceCell kTwo[] = {{7, 5, kSym}, {7, 7, kSym}};
constexpr FaceCell kThree[] = {{7, 4, kSym}, {7, 6, kSym}, {7, 8, kSym}};
constexpr FaceCell kCentre[] = {{7, 6, kSym}};
constexpr FaceCell kUpperMiddle[] = {{7, 5, kSym}};
constexpr FaceCell kNine[] = {{5, 3, kSym}, {5, 7, kSym}, {9, 3, kSym}, {9, 7, kSym}, {5, 5, kSym},
                              {9, 5, kSym}, {7, 6, kSym}, {5, 9, kSym}, {9, 9, kSym}};
constexpr FaceCell kTen[] = {{5, 3, kSym}, {5, 7, kSym},  {9, 3, kSym}, {9, 7, kSym}, {5, 5, kSym},
                             {7, 8, kSym}, {9, 5, kSym},  {7, 4, kSym}, {5, 9, kSym}, {9, 9, kSym},
                             {3, 2, '1'},  {10, 10, '1'}, {4, 2, '0'},  {11, 10, '0'}};
constexpr FaceCell kJack[] = {{5, 3, kBlock}, {6, 3, kBlock}, {7, 3, kBlock}, {8, 3, kBlock},
                              {9, 3, kBlock}, {7, 4, kBlock}, {7, 5, kBlock}, {7, 6, kBlock},
                              {7, 7, kBlock}, {7, 8, kBlock}, {6, 8, kBlock}, {5, 8, kBlock},
                              {5, 7, kBlock}};
constexpr FaceCell kQueen[] = {{5, 3, kBlock}, {6, 3, kBlock}, {7, 3, kBlock}, {8, 3, kBlock},
                               {9, 3, kBlock}, {5, 4, kBlock}, {5, 5, kBlock}, {5, 6, kBlock},
                               {5, 7, kBlock}, {5, 8, kBlock}, {9, 4, kBlock}, {9, 5, kBlock},
                               {9, 6, kBlock}, {9, 7, kBlock}, {9, 8, kBlock}, {6, 8, kBlock},
                               {7, 8, kBlock}, {8, 8, kBlock}, {7, 9, kBlock}};
constexpr FaceCell kKing[] = {{5, 3, kBlock}, {5, 4, kBlock}, {5, 5, kBlock}, {5, 6, kBlock},
                              {5, 7, kBlock}, {5, 8, kBlock}, {6, 5, kBlock}, {7, 4, kBlock},
                              {8, 3, kBlock}, {7, 6, kBlock}, {8, 7, kBlock}, {9, 8, kBlock}};
constexpr FaceCell kAce[] = {
    {7, 3, kBlock},     {6, 4, kBlock},     {8, 4, kBlock},    {5, 5, kBlock}, {5, 6, kBlock},
    {5, 7, kBlock},     {5, 8, kBlock},     {9, 5, kBlock},    {9, 6, kBlock}, {9, 7, kBlock},
    {9, 8, kBlock},     {6, 6, kBlock},     {7, 6, kBlock},    {8, 6, kBlock}, {6, 3, kHalfBlock},
    {8, 3, kHalfBlock}, {5, 4, kHalfBlock}, {9, 4, kHalfBlock}};

const std::vector<FacePattern>& FacePatterns() {
  static const std::vector<FacePattern> patterns = {
      {"2", {kTwo}},
      {"3", {kThree}},
      {"4", {kFour}},
      {"5", {kFour, kCentre}},
      {"6", {kFour, kSixSides}},
      {"7", {kFour, kSixSides, kUpperMiddle}},
      {"8", {kFour, kSixSides, kTwo}},
      {"9", {kNine}},
      {"10", {kTen}},
      {"J", {kJack}},
      {"Q", {kQueen}},
      {"K", {kKing}},
      {"A", {kAce}},
  };
  return patterns;
}

// Rank text of a name: its number without blanks, or the letter after the
// blanks when the number is 0.
std::string RankOfName(std::string_view name) {
  const int number = static_cast<int>(ValueOfText(name));
  if (number != 0) return std::to_string(number);
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(1, name[first]);
}

bool OnFrame(int col, int row) {
  return col == 1 || col == kFaceColumns || row == 1 || row == kFaceRows;
}

void BlankInside(CardFaceGrid& face) {
  for (int col = 2; col < kFaceColumns; ++col) {
    for (int row = 2; row < kFaceRows; ++row) face[col][row] = ' ';
  }
}

[[noreturn]] void BadDeckFile(const std::string& name, std::string why) {
  throw DoorError{err::kIllegalFunctionCall, kPlaceDeck, name + ": " + std::move(why)};
}

// Name as read back: without its leading blanks, except that a court card or
// an ace keeps one.
std::string NameAsRead(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  std::string name(first == std::string_view::npos ? "" : line.substr(first));
  if (static_cast<int>(ValueOfText(name)) == 0) name.insert(0, 1, ' ');
  return name;
}

}  // namespace

int CardValue(int code) { return (code - 1) / 4 + 2; }
int CardSuit(int code) { return (code - 1) % 4 + 1; }

char SuitSymbol(int suit) {
  static constexpr char kSymbols[] = {kClubSymbol, kDiamondSymbol, kHeartSymbol, kSpadeSymbol};
  return suit >= 1 && suit <= 4 ? kSymbols[suit - 1] : ' ';
}

std::string CardName(int code) {
  static constexpr std::string_view kCourt[] = {" J", " Q", " K", " A"};
  const int value = CardValue(code);
  std::string text;
  if (value >= 11 && value <= 14) {
    text = kCourt[value - 11];
  } else {
    text = std::to_string(value);
    text.insert(0, 3 - std::min<std::size_t>(3, text.size()), ' ');
  }
  return text + SuitSymbol(CardSuit(code));
}

bool IsRedSymbol(char symbol) { return symbol == kHeartSymbol || symbol == kDiamondSymbol; }

std::string DeckFileName(int day, int deck) {
  return "deck" + std::to_string(day) + "." + std::to_string(deck);
}

DeckTables::DeckTables() : cardFace(FramedFace()) {}

CardFaceGrid FramedFace() {
  CardFaceGrid face{};
  for (int col = 1; col <= kFaceColumns; ++col) {
    face[col][1] = 205;
    face[col][kFaceRows] = 205;
  }
  for (int row = 1; row <= kFaceRows; ++row) {
    face[1][row] = 186;
    face[kFaceColumns][row] = 186;
  }
  face[1][1] = 201;
  face[kFaceColumns][1] = 187;
  face[1][kFaceRows] = 200;
  face[kFaceColumns][kFaceRows] = 188;
  BlankInside(face);
  return face;
}

DeckCards DeckOfCodes(const std::array<std::int16_t, kDeckSize>& codes) {
  DeckCards deck;
  for (int i = 0; i < kDeckSize; ++i) {
    deck.deckCard[i] = codes[i];
    deck.cardSuit[i] = static_cast<std::int16_t>(CardSuit(codes[i]));
    deck.cardName[i] = CardName(codes[i]);
  }
  return deck;
}

double TimerSeconds(const LocalTime& now) {
  const float whole = static_cast<float>(now.hour * 3600 + now.minute * 60 + now.second);
  const float hundredths = static_cast<float>(now.millisecond / 10) / 100.0f;
  return static_cast<double>(whole + hundredths);
}

std::array<std::int16_t, kDeckSize> ShuffledCodes(RandomState& random, double timerSeconds) {
  std::array<std::int16_t, kDeckSize> codes{};
  for (int i = 0; i < kDeckSize; ++i) codes[i] = static_cast<std::int16_t>(i + 1);
  RandomSeed(random, timerSeconds);
  for (int i = 0; i < kDeckSize; ++i) {
    // In single precision, as the generator's result is; j never reaches 52.
    const int j = static_cast<int>(RandomNext(random) * static_cast<float>(kDeckSize));
    std::swap(codes[i], codes[j]);
  }
  return codes;
}

CardMarks SeenBeforeHand(int hand) {
  CardMarks seen{};
  for (int j = 0; j < 3 * (hand - 1) && j < kDeckSize; ++j) seen[static_cast<std::size_t>(j)] = 1;
  return seen;
}

bool SeenFitsHand(const CardMarks& seen, int hand) {
  for (int j = 0; j < kDeckSize; ++j) {
    const std::int16_t mark = seen[static_cast<std::size_t>(j)];
    if (j < 3 * (hand - 1) && mark != 1) return false;
    if (j >= 3 * hand - 1 && mark != 0) return false;
  }
  return true;
}

std::string DeckFileText(const DeckCards& deck) {
  std::vector<std::string> lines;
  lines.reserve(kDeckFileLines);
  for (int i = 0; i < kDeckSize; ++i) {
    lines.push_back(files::PrintNumber(deck.deckCard[i]));
    lines.push_back(deck.cardName[i]);
    lines.push_back(files::PrintNumber(deck.cardSuit[i]));
  }
  return files::JoinLines(lines);
}

DeckRead ReadDeckLines(const std::vector<std::string>& lines, const std::string& name) {
  if (lines.size() < static_cast<std::size_t>(kDeckFileLines)) {
    throw DoorError{err::kInputPastEnd, kPlaceDeck, name + " ends early"};
  }
  DeckRead read;
  DeckCards& deck = read.cards;
  std::array<bool, kDeckSize + 1> present{};
  int damaged = -1;  // the one position whose code cannot be read
  for (int i = 0; i < kDeckSize; ++i) {
    const double value = ValueOfText(lines[3 * i]);
    const int code = value >= 1 && value <= kDeckSize ? static_cast<int>(value) : 0;
    // The hand's rules rest on 52 different cards; a damaged file must not
    // deal a hand that neither wins nor loses. A card twice cannot tell
    // which of the two is wrong.
    if (code != 0 && present[code]) BadDeckFile(name, "card twice at " + std::to_string(i + 1));
    if (code == 0 || code != value) {
      if (damaged >= 0) BadDeckFile(name, "bad card codes at " + std::to_string(i + 1));
      damaged = i;
      continue;
    }
    present[code] = true;
    deck.deckCard[i] = static_cast<std::int16_t>(code);
    deck.cardName[i] = NameAsRead(lines[3 * i + 1]);
    deck.cardSuit[i] = RoundToInt16(ValueOfText(lines[3 * i + 2]));
  }
  if (damaged < 0) return read;
  // One code lost and 51 sound: the lost one is the card missing, and the
  // day's deck deals on for every caller of it.
  std::int16_t missing = 1;
  while (present[missing]) ++missing;
  deck.deckCard[damaged] = missing;
  deck.cardName[damaged] = NameAsRead(CardName(missing));
  deck.cardSuit[damaged] = static_cast<std::int16_t>(CardSuit(missing));
  read.restoredAt = damaged;
  return read;
}

std::array<std::string, kFaceRows> CardFaceLines(CardFaceGrid& face, std::string_view name) {
  const unsigned char sym = name.empty() ? ' ' : static_cast<unsigned char>(name.back());
  const std::string rank = RankOfName(name.empty() ? name : name.substr(0, name.size() - 1));
  for (const FacePattern& pattern : FacePatterns()) {
    if (pattern.rank != rank) continue;
    for (std::span<const FaceCell> part : pattern.parts) {
      for (const FaceCell& cell : part) face[cell.col][cell.row] = cell.ch == kSym ? sym : cell.ch;
    }
  }
  if (rank.size() == 1 && rank[0] >= '2' && rank[0] <= '9') {
    face[3][2] = static_cast<unsigned char>(rank[0]);
    face[11][10] = static_cast<unsigned char>(rank[0]);
  } else if (rank == "J" || rank == "Q" || rank == "K" || rank == "A") {
    face[3][2] = sym;
    face[11][10] = sym;
  }
  const bool red = IsRedSymbol(static_cast<char>(sym));
  std::array<std::string, kFaceRows> lines;
  for (int row = 1; row <= kFaceRows; ++row) {
    std::string& line = lines[row - 1];
    for (int col = 1; col <= kFaceColumns; ++col) {
      const char ch = static_cast<char>(face[col][row]);
      if (OnFrame(col, row) || ch == ' ' || !red) {
        line += ch;
      } else {
        line += "*^";
        line += ch;
        line += '^';
      }
    }
  }
  BlankInside(face);
  return lines;
}

}  // namespace zandor
