// What the caller's program sends, as the keys the door reads.
//
// Terminals and clients disagree on a few keys, and send some the door has no
// use for:
// - Enter arrives as CR, CR LF, CR NUL or a lone LF: one CR each;
// - Backspace arrives as BS or as DEL: BS each;
// - a NUL is no key;
// - cursor, function and editing keys arrive as escape sequences (ESC [ ...
//   and ESC O x): they are dropped, or their letters would be typed into the
//   caller's answers. The one sequence kept is the terminal's answer to a
//   cursor-position request (ESC [ row ; col R), which tells the door the
//   terminal speaks ANSI. An ESC followed by anything else is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace zandor {

class CallerKeys {
 public:
  // The keys in bytes; a sequence cut between two calls is finished by the next.
  std::string Feed(std::string_view bytes);

 private:
  enum class State { kKey, kEscape, kCsi, kSs3 };
  void Key(char c, std::string& out);

  State state_ = State::kKey;
  std::string sequence_;
  bool afterCr_ = false;
};

}  // namespace zandor
