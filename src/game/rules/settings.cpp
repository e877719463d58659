/*
 * Reads two of the four settings lines through a small table that ties each line to its member and
 * to its wording in an error.
 */
#include "game/rules/settings.hpp"

#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

Settings SettingsOfLines(const SettingsLines& lines, std::string_view configPath, int firstLine) {
  struct Field {
    std::size_t line;
    const char* what;
    std::int16_t Settings::*value;
  };
  static constexpr Field kFields[] = {{2, "decks a day", &Settings::deckLimit},
                                      {3, "start credits", &Settings::startCredits}};
  Settings settings;
  for (const Field& field : kFields) {
    try {
      settings.*field.value = Int16OfText(lines[field.line]);
    } catch (DoorError& e) {
      e.shown = std::string(configPath) + " line " +
                std::to_string(firstLine + static_cast<int>(field.line)) + " (" + field.what +
                ") is too large: " + TrimBlanks(lines[field.line]).substr(0, 20);
      throw;
    }
  }
  return settings;
}

}  // namespace zandor
