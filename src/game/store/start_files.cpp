// What the door reads at its start: its settings and the opening counter.
#include <filesystem>

#include "game/store/game_store.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr int kPlaceOpening = 20;

// A game file missing at start-up nearly always means the BBS started the
// door outside its directory: say which file, and where it was looked for.
std::string NotFoundHere(std::string_view name, const std::string& directory) {
  std::error_code error;
  if (directory != "." && !directory.empty()) {
    const std::filesystem::path there = std::filesystem::absolute(directory, error);
    return std::string(name) + " not found in " + (error ? directory : there.string());
  }
  const std::filesystem::path here = std::filesystem::current_path(error);
  const std::string where =
      error ? std::string("the current directory") : here.string() + " (the current directory)";
  return std::string(name) + " not found in " + where;
}

std::string NotFoundForCaller(std::string_view name) {
  return std::string(name) + " not found in the door's directory";
}

}  // namespace

Settings GameStore::ReadSettings(files::TextReader& config, std::string_view configPath,
                                 int firstLine) {
  SettingsLines lines;
  for (std::string& line : lines) line = config.ReadLineOrFail();
  config.Close();
  return SettingsOfLines(lines, configPath, firstLine);
}

Settings GameStore::LocalSettings(std::string_view name, int firstLine) {
  const Settings defaults;
  SettingsLines settings = {"", "", std::to_string(defaults.deckLimit),
                            std::to_string(defaults.startCredits)};
  if (name.empty() || UpperCase(name) == "LOCAL" || !files::Exists(name)) return defaults;
  files::TextReader file(name);
  std::string line;
  int skip = 4;
  for (int i = 0; i < skip && file.ReadLine(line); ++i) {
    if (i == 0 && UpperCase(TrimBlanks(line)).ends_with("GTUSER.BBS")) skip = 6;
  }
  for (std::string& setting : settings) {
    if (!file.ReadLine(line)) break;
    setting = line;
  }
  return SettingsOfLines(settings, name, firstLine);
}

std::int16_t GameStore::TakeOpenCounter() {
  // Looked for before the lock is taken: started outside its directory the
  // door may not be able to make its lock file there, and the missing file
  // is what the sysop needs to hear of.
  const std::string counterFile = PathOf(kOpenCounterFile);
  if (!files::Exists(counterFile)) {
    throw DoorError{err::kFileNotFound, kPlaceOpening, "no open.fil",
                    NotFoundHere(kOpenCounterFile, directory_),
                    NotFoundForCaller(kOpenCounterFile)};
  }
  // Every node bumps the same counter: read and rewrite it under the lock.
  files::DirLock lock(lockWaiter_, directory_);
  std::vector<std::string> lines;
  try {
    lines = files::ReadLines(counterFile);
  } catch (DoorError& e) {
    if (e.code == err::kFileNotFound || e.code == err::kPathNotFound) {
      e.shown = NotFoundHere(kOpenCounterFile, directory_);
      e.forCaller = NotFoundForCaller(kOpenCounterFile);
    }
    throw;
  }
  if (lines.empty()) throw DoorError{err::kInputPastEnd, kPlaceOpening, "open.fil is empty"};
  const std::int16_t counter = Int16OfText(lines[0]);
  // Not synced: a counter a power cut takes back only shows the next caller
  // the same opening screen again, and every start holds the lock for it.
  files::RewriteInPlaceUnsynced(counterFile,
                        files::JoinLines({files::PrintNumber(NextOpenCounter(counter))}));
  return counter;
}

}  // namespace zandor
