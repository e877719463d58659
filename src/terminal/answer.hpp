// What a question asks for and what it gets back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zandor {

// One answer from the caller: how long it may be, how long the caller has,
// how it is echoed, and the prompt in front of it (shown with inline codes).
struct AnswerStyle {
  // 0: no limit but the door's own bound on any answer.
  int maxLen = 0;
  // A key typed at maxLen is refused with a bell and Enter still ends the
  // answer; otherwise the answer is complete as soon as it reaches maxLen.
  bool beepWhenFull = false;
  // Seconds the caller has (a negative count is taken by its size); 0: no
  // limit.
  std::int32_t timeout = 0;
  // Keys not echoed leave the cursor where it is.
  bool echo = true;
  int echoFg = 10;
  int echoBg = 0;
  std::string_view prompt = {};
  int promptFg = 11;
  int promptBg = 0;
  // Where the prompt goes; 0: the shared cursor's row or column.
  int row = 0;
  int col = 0;
  // The Enter that ends the answer starts a new line; a pause's prompt is
  // wiped in place instead.
  bool lineEnd = true;
};

// The pause: keys up to Enter, none of them shown, the prompt wiped after.
inline constexpr AnswerStyle kPauseAnswer{
    .maxLen = 80, .beepWhenFull = true, .echo = false, .lineEnd = false};
// The page prompt of a long screen: one key, not shown.
inline constexpr AnswerStyle kPageAnswer{.maxLen = 1, .echo = false, .lineEnd = false};

enum class Outcome { kAnswered, kTimedOut };

// What a question got back. A question that timed out has no text.
struct Answer {
  std::string text;
  Outcome outcome = Outcome::kAnswered;
  bool TimedOut() const { return outcome == Outcome::kTimedOut; }
};

}  // namespace zandor
