// What may reach the sysop's own terminal.
//
// Screen files and, later, names from drop files are outside input. A
// terminal acts on far more than colours and cursor moves: window titles,
// resets, answerback reports, mode switches. Only the sequences the screen
// cells understand pass, so the sysop's terminal and the door's copy of it
// never disagree; control strings (OSC, DCS, SOS, PM, APC) are dropped up to
// their BEL or ST, and every other escape sequence is dropped whole.
#pragma once

#include <string>
#include <string_view>

#include "platform/escape_parser.hpp"

namespace zandor {

class SequenceFilter {
 public:
  // Bytes in, the same bytes less what must not pass. A sequence split across
  // two calls is held back until it is complete.
  std::string Filter(std::string_view bytes);

 private:
  EscapeParser parser_{EscapeParser::Dialect::kScreen};
};

}  // namespace zandor
