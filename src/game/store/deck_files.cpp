// The deck files every player of a day and deck shares.
#include "game/store/game_store.hpp"

namespace zandor {

namespace {

std::string RestoredWarning(const std::string& name, const DeckRead& read) {
  return name + " damaged, card at position " + std::to_string(read.restoredAt + 1) + " restored";
}

// A deck with a card restored deals on for every caller of it: the file is
// made whole again, under the lock its caller takes.
void RewriteRestored(const std::string& path, const DeckRead& read) {
  files::WriteFileAtomic(path, DeckFileText(DeckOfCodes(read.cards.deckCard)));
}

}  // namespace

std::optional<DeckCards> GameStore::LoadDeck(int day, int deck) {
  const std::string name = DeckFileName(day, deck);
  const std::string path = PathOf(name);
  if (!files::Exists(path)) return std::nullopt;
  const DeckRead read = ReadDeckLines(files::ReadLines(path), name);
  if (read.restoredAt < 0) return read.cards;
  Warn(RestoredWarning(name, read));
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  RewriteRestored(path, read);
  return read.cards;
}

DeckCards GameStore::DealDeck(int day, int deck, const std::array<std::int16_t, kDeckSize>& codes,
                              bool& fromFile) {
  const std::string name = DeckFileName(day, deck);
  const std::string path = PathOf(name);
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  // Another node may have dealt this deck since we looked: its deck is the
  // one every player of the day meets.
  fromFile = files::Exists(path);
  if (fromFile) {
    // Read under the lock already held: the lock is not re-entrant.
    const DeckRead read = ReadDeckLines(files::ReadLines(path), name);
    if (read.restoredAt >= 0) {
      Warn(RestoredWarning(name, read));
      RewriteRestored(path, read);
    }
    return read.cards;
  }
  const DeckCards cards = DeckOfCodes(codes);
  files::WriteFileAtomic(path, DeckFileText(cards));
  return cards;
}

}  // namespace zandor
