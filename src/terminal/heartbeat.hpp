// The heartbeat: what the door does on every pass while it waits for a key,
// and the events it hands to whoever waits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "record/caller_info.hpp"
#include "terminal/machine.hpp"

namespace zandor {

class Redraw;
class StatusRows;
class TimeWatch;

// What the heartbeat found while the door waited for a key.
struct Event {
  enum class Kind { kCallerKey, kSysopKey, kTimeOut, kCarrierLost };
  Kind kind;
  // A caller's key is one byte; a sysop's key is the console's key text
  // (character 0 and a scan code for the extended keys).
  std::string key = {};
  // TimeOfDaySeconds when the key was read.
  std::int32_t at = 0;
  bool FromSysop() const { return kind == Kind::kSysopKey; }
  // The first character of the key; 0 for none.
  int Char() const { return key.empty() ? 0 : static_cast<unsigned char>(key[0]); }
};

// The time a question allows, counted from when it was asked.
struct AnswerTime {
  std::int32_t start = 0;
  // Seconds; 0: no limit.
  std::int64_t limit = 0;
};

// Every pass while the door waits for a key: the time limits and the time
// watch, the status refresh on the half minute, the stop signals and the
// carrier, the caller's redraw key and the line end that belongs to the last
// answer, then a look at both keyboards. Keys from both sides found in one
// pass are queued in the order they were read; when the queue is empty and
// nothing came, the pass sleeps in poll() until a byte arrives or the next
// whole second.
class Heartbeat {
 public:
  Heartbeat(Platform& platform, CallerInfo& caller, TimeWatch& timeWatch, StatusRows& statusRows,
            Redraw& redraw)
      : platform_(platform),
        caller_(caller),
        timeWatch_(timeWatch),
        statusRows_(statusRows),
        redraw_(redraw) {}
  Heartbeat(const Heartbeat&) = delete;
  Heartbeat& operator=(const Heartbeat&) = delete;

  // A new answer is being typed: the next call runs a pass at once.
  void NewAnswer();
  // The next event. With an answer time, its end is an event too, looked at
  // after every pass once the keys it found are handed out.
  Event Next(AnswerTime* answerTime);
  // The caller's Enter read within a moment from now ends nothing: it goes
  // with the answer that was complete by its length.
  void KeepLineEnd();

 private:
  void Pass();
  bool TimedOut(AnswerTime& answerTime) const;

  Platform& platform_;
  CallerInfo& caller_;
  TimeWatch& timeWatch_;
  StatusRows& statusRows_;
  Redraw& redraw_;
  std::deque<Event> queue_;
  bool afterPass_ = false;
  bool keysInPass_ = false;
  bool refreshed_ = false;
  // Monotonic time before which a caller's CR belongs to the last answer
  // (-1: none).
  std::int64_t lineEndBelongsUntilMs_ = -1;
};

}  // namespace zandor
