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

namespace zandor {

class SequenceFilter {
 public:
  // Bytes in, the same bytes less what must not pass. A sequence split across
  // two calls is held back until it is complete.
  std::string Filter(std::string_view bytes);

 private:
  void Byte(unsigned char b, std::string& out);
  void Finish(std::string& out);

  std::string pending_;     // an unfinished escape sequence, ESC first
  bool inString_ = false;   // inside a control string
  bool stringEsc_ = false;  // ESC seen inside it: ST if "\" follows
  bool dropping_ = false;   // the pending sequence is dropped whatever follows
};

}  // namespace zandor
