// The switches a BBS or a sysop puts after the configuration file's name.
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

}  // namespace

bool TailAsksLocal(std::string_view tail) {
  const std::string_view firstWord = tail.substr(0, tail.find(' '));
  return firstWord == "LOCAL" || Contains(Switches(tail), "LOCAL");
}

bool TailAsksFossil(std::string_view tail) { return Contains(Switches(tail), "/FD"); }

bool TailAsksPlainSocket(std::string_view tail) { return Contains(Switches(tail), "/RAW"); }

std::int16_t TailIrq(std::string_view tail, std::string_view irqVariable) {
  const std::string_view switches = Switches(tail);
  const auto slash = switches.find('/');
  if (slash == std::string_view::npos && !Contains(switches, "*")) return 0;
  if (Contains(switches, "%IRQ%")) return Int16OfText(irqVariable);
  if (slash != std::string_view::npos) return Int16OfText(switches.substr(slash + 1, 2));
  return Int16OfText(tail.substr(0, 2));
}

}  // namespace zandor
