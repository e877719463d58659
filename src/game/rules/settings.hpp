// The game's settings: the four lines that follow the drop-file lines of the
// door's configuration file. The door reads nothing from the first two.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zandor {

// The defaults serve local mode when it names no configuration file, or one
// without settings lines.
struct Settings {
  std::int16_t deckLimit = 3;       // decks a caller may play on one day
  std::int16_t startCredits = 100;  // credits each day starts with
};

using SettingsLines = std::array<std::string, 4>;

// The settings of their lines, numbers read by the number rule. A number too
// large for its field is the configuration's fault: the error says so with
// configPath, the line's number (the first settings line is firstLine) and
// the text.
Settings SettingsOfLines(const SettingsLines& lines, std::string_view configPath, int firstLine);

}  // namespace zandor
