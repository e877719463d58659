// A question: the heartbeat's events for its line editor, or for what the
// sysop started over it.
#include "terminal/input.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "terminal/line_editor.hpp"
#include "terminal/time_watch.hpp"

namespace zandor {

int Input::KeyCode(std::string_view key) {
  const int first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  const int second = key.size() < 2 ? 0 : static_cast<unsigned char>(key[1]);
  return static_cast<std::int16_t>(first + 256 * second);
}

Answer Input::GetInput(const AnswerStyle& answer) {
  CallerInfo& c = caller_;
  const std::int32_t start = timeWatch_.TimeOfDaySeconds();
  // Every question restarts the idle count, except one asked again because
  // nobody answered it: otherwise a question shorter than the keyboard
  // time-out, asked in a loop, would keep an empty line busy for ever.
  if (!lastAnswerTimedOut_) c.idleSince = start;
  lastAnswerTimedOut_ = false;
  // Wide enough for the absolute value of the most negative 32-bit time.
  AnswerTime time{start, answer.timeout < 0 ? -std::int64_t{answer.timeout} : answer.timeout};
  LineEditor editor(output_, heartbeat_, caller_, answer);
  // A door end thrown in the middle of a chat leaves none behind.
  struct Unwind {
    std::vector<std::unique_ptr<Interlude>>& interludes;
    ~Unwind() { interludes.clear(); }
  } unwind{interludes_};

  for (;;) {
    // While the sysop's chat or shell pause holds the keys, the question's
    // time waits; it is looked at again once they are over.
    const Event event = heartbeat_.Next(interludes_.empty() ? &time : nullptr);
    switch (event.kind) {
      case Event::Kind::kCarrierLost:
        timeWatch_.CarrierLost();
      case Event::Kind::kTimeOut:
        lastAnswerTimedOut_ = true;
        return {{}, Outcome::kTimedOut};
      case Event::Kind::kCallerKey:
      case Event::Kind::kSysopKey:
        break;
    }
    if (!interludes_.empty()) {
      ToInterlude(event);
    } else if (editor.OnKey(event)) {
      return editor.Finish();
    } else if (event.FromSysop() && sysopKeys_) {
      sysopKeys_(KeyCode(event.key));
    }
  }
}

void Input::ToInterlude(const Event& key) {
  // The interlude's own typing comes first; a sysop's key then goes to the
  // dispatcher, which may start another interlude over this one.
  Interlude* top = interludes_.back().get();
  bool over = top->OnKey(key);
  if (!over && key.FromSysop()) {
    if (sysopKeys_) sysopKeys_(KeyCode(key.key));
    if (interludes_.empty()) return;
    if (interludes_.back().get() != top) return;
    over = top->AfterSysopKey(key);
  }
  if (over) interludes_.pop_back();
}

void Input::BeginInterlude(std::unique_ptr<Interlude> interlude) {
  interludes_.push_back(std::move(interlude));
}

bool Input::ChatActive() const {
  return std::any_of(interludes_.begin(), interludes_.end(),
                     [](const std::unique_ptr<Interlude>& i) { return i->Chatting(); });
}

}  // namespace zandor
