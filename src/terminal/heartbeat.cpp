// The heartbeat's passes, and the queue of events they fill.
#include "terminal/heartbeat.hpp"

#include <string>

#include "platform/stop_signals.hpp"
#include "terminal/redraw.hpp"
#include "terminal/status_rows.hpp"
#include "terminal/time_watch.hpp"

namespace zandor {

namespace {

// Callers type a number or a letter and Enter, as everywhere else, also where
// the answer is complete without it. An Enter that follows that closely is
// part of the answer, not the next one.
constexpr std::int64_t kLineEndGraceMs = 500;

// Ctrl-R: a caller whose screen was garbled (line noise, a resized window)
// gets it back. It types nothing.
constexpr int kRedrawKey = 0x12;

}  // namespace

void Heartbeat::NewAnswer() {
  afterPass_ = false;
  refreshed_ = false;
}

void Heartbeat::KeepLineEnd() {
  lineEndBelongsUntilMs_ = platform_.clock.MonotonicMs() + kLineEndGraceMs;
}

Event Heartbeat::Next(AnswerTime* answerTime) {
  Clock& clock = platform_.clock;
  for (;;) {
    if (!queue_.empty()) {
      Event next = std::move(queue_.front());
      queue_.pop_front();
      return next;
    }
    if (afterPass_) {
      // A key handled since may have run a shell or a chat: the clock is
      // read again.
      if (answerTime != nullptr && TimedOut(*answerTime)) {
        afterPass_ = false;
        return {Event::Kind::kTimeOut};
      }
      // Nothing typed: sleep until a byte arrives or the next whole second,
      // when the time watch and the status refresh are due again.
      if (!keysInPass_) {
        const Platform& p = platform_;
        clock.WaitForInput({&p.link, &p.console, p.stopSignals}, 1000 - clock.Now().millisecond);
      }
    }
    Pass();
    afterPass_ = true;
  }
}

bool Heartbeat::TimedOut(AnswerTime& answerTime) const {
  const std::int32_t now = timeWatch_.TimeOfDaySeconds();
  const std::int32_t elapsed = TimeWatch::SecondsSince(answerTime.start, now);
  if (elapsed < 0) {  // the clock was put back: the time allowed starts again
    answerTime.start = now;
    return false;
  }
  return answerTime.limit != 0 && elapsed > answerTime.limit;
}

void Heartbeat::Pass() {
  CallerInfo& c = caller_;
  Link& link = platform_.link;
  keysInPass_ = false;
  timeWatch_.CheckTime(c.idleSince);
  const std::int32_t now = timeWatch_.TimeOfDaySeconds();
  if (now % 30 == 0) {
    if (!refreshed_) statusRows_.StatusLine();
    refreshed_ = true;
  } else {
    refreshed_ = false;
  }

  // SIGHUP and SIGTERM are how a BBS or a hung-up line tells us the caller
  // has gone.
  const StopSignals* stops = platform_.stopSignals;
  if ((stops != nullptr && stops->Pending() != 0) || (!c.localMode && link.CarrierLost() != 0)) {
    queue_.push_back({Event::Kind::kCarrierLost});
    return;
  }

  if (!c.localMode) {
    int remote = link.ReadChar();
    // A FOSSIL driver's callers cannot type "*"; the sysop still can.
    if (c.useFossil && remote == '*') remote = 0;
    if (remote == kRedrawKey) {
      redraw_.RepaintCaller();
      c.idleSince = now;
      remote = 0;
    }
    if (remote != 0 && lineEndBelongsUntilMs_ >= 0) {
      // The keys layer has made every form of the line end one CR.
      if (remote == 13 && platform_.clock.MonotonicMs() < lineEndBelongsUntilMs_) {
        remote = 0;
      }
      lineEndBelongsUntilMs_ = -1;
    }
    if (remote != 0) {
      queue_.push_back({Event::Kind::kCallerKey, std::string(1, static_cast<char>(remote)), now});
    }
  }
  std::string local = platform_.console.PollKey();
  if (!local.empty()) {
    c.idleSince = now;
    queue_.push_back({Event::Kind::kSysopKey, std::move(local), now});
  }
  keysInPass_ = !queue_.empty();
}

}  // namespace zandor
