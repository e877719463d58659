// The switches a BBS or a sysop puts after the configuration file's name.
#include <optional>
#include <string>

#include "bbs/door.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

// Everything after the first word, its leading blank included: where the
// switches live. A DOS line ("DOOR.CFG /5 LOCAL") reads as it always did.
std::string_view Switches(std::string_view tail) {
  const auto blank = tail.find(' ');
  return blank == std::string_view::npos ? std::string_view() : tail.substr(blank);
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The door's own switches, which are words: none of them names an
// interrupt line.
constexpr std::string_view kWordSwitches[] = {"/RAW", "/UTF8", "/CP437"};

bool WordSwitchAt(std::string_view switches, std::size_t slash) {
  for (std::string_view word : kWordSwitches) {
    if (switches.substr(slash, word.size()) == word) return true;
  }
  return false;
}

}  // namespace

bool TailAsksLocal(std::string_view tail) {
  const std::string_view firstWord = tail.substr(0, tail.find(' '));
  return firstWord == "LOCAL" || Contains(Switches(tail), "LOCAL");
}

bool TailAsksFossil(std::string_view tail) { return Contains(Switches(tail), "/FD"); }

bool TailAsksPlainSocket(std::string_view tail) { return Contains(Switches(tail), "/RAW"); }

std::optional<bool> TailAsksUtf8(std::string_view tail) {
  const std::string_view switches = Switches(tail);
  if (Contains(switches, "/UTF8")) return true;
  if (Contains(switches, "/CP437")) return false;
  return std::nullopt;
}

std::optional<bool> CharsetAsksUtf8(std::string_view value) {
  const std::string word = UpperCase(TrimBlanks(value));
  if (word == "UTF8" || word == "UTF-8") return true;
  if (word == "CP437") return false;
  return std::nullopt;
}

std::int16_t TailIrq(std::string_view tail, std::string_view irqVariable) {
  const std::string_view switches = Switches(tail);
  auto slash = switches.find('/');
  while (slash != std::string_view::npos && WordSwitchAt(switches, slash)) {
    slash = switches.find('/', slash + 1);
  }
  if (slash == std::string_view::npos && !Contains(switches, "*")) return 0;
  if (Contains(switches, "%IRQ%")) return Int16OfText(irqVariable);
  if (slash != std::string_view::npos) return Int16OfText(switches.substr(slash + 1, 2));
  return Int16OfText(tail.substr(0, 2));
}

}  // namespace zandor
