// The top-ten data file and the bulletins the BBS shows from it.
#include "game/rules/door_identity.hpp"
#include "game/store/game_store.hpp"
#include "platform/errors.hpp"

namespace zandor {

namespace {

std::string DataName(const GameStore& store) { return store.PathOf(TopTenDataName(kDoorAbbrev)); }

// The table from the data file, creating it when missing or damaged. Under
// the caller's lock: it may delete and re-create the file.
TopTenTable LoadTopTen(const GameStore& store) {
  const std::string name = DataName(store);
  if (files::Exists(name) && files::FileSize(name) < kTopTenDamagedBelow) files::Remove(name);
  if (!files::Exists(name)) files::WriteLinesAtomic(name, NewTopTenLines(kDoorAbbrev));
  return ParseTopTen(files::ReadLines(name));
}

}  // namespace

TopTenTable GameStore::UpdateTopTen(std::string_view playerName, std::int32_t total,
                                    std::string_view doorTitle) {
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  TopTenTable table = LoadTopTen(*this);
  EnterTotal(table, playerName, total);
  WriteTopTen(table, doorTitle);
  // Every call that played ends here: the league hears of it.
  WriteLeagueScores();
  return table;
}

void GameStore::WriteTopTen(const TopTenTable& table, std::string_view title) {
  const LocalTime now = clock_.Now();
  // Each file is replaced whole: a BBS showing a bulletin at this moment
  // sees the old one or the new one, never half of either. The bulletins
  // may live in the BBS's folder, which the start-up sweep never looks at:
  // a door that died while writing them left its temporaries there.
  // The data file's bulletin name, when relative, is of the door directory.
  const std::string plainName = PathOf(table.bulletinName);
  const std::string ansiName = PathOf(AnsiBulletinName(table.bulletinName));
  const std::string htmlName = PathOf(HtmlBulletinName(table.bulletinName));
  files::RemoveDeadTemporariesOf({plainName, ansiName, htmlName}, directory_);
  // One wait for the disk for all four, before the caller is offered the
  // list: the BBS shows the bulletins at any time, so none may be left empty.
  const std::string plain = PlainBulletinText(table, title, now);
  const std::string data = TopTenDataText(table);
  const std::string ansi = AnsiBulletinText(table, title, now);
  const std::string html = HtmlBulletinText(table, title, now);
  files::WriteFilesAtomic({{plainName, plain}, {DataName(*this), data}, {ansiName, ansi},
                           {htmlName, html}});
}

bool GameStore::ReadBulletinName(std::string& bulletinName) {
  // The lock keeps the delete from removing the file another node is just
  // rewriting, and is not held while the caller reads the list.
  files::DirLock lock(lockWaiter_, directory_);
  const std::string dataName = DataName(*this);
  if (!files::Exists(dataName)) return true;
  if (files::FileSize(dataName) < kTopTenDamagedBelow) {
    files::RemoveIfExists(dataName);
    return false;
  }
  const std::vector<std::string> data = files::ReadLines(dataName);
  if (data.empty()) throw DoorError{err::kInputPastEnd, 0, "top-ten data file has no lines"};
  bulletinName = data.front();
  return true;
}

std::vector<std::string> GameStore::ReadBulletin(std::string_view bulletinName) {
  const std::vector<std::string> bulletin = files::ReadLines(PathOf(bulletinName));
  if (bulletin.size() < kBulletinLines) {
    throw DoorError{err::kInputPastEnd, 0, "top-ten bulletin has fewer than 14 lines"};
  }
  return bulletin;
}

}  // namespace zandor
