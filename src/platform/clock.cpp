#include "platform/clock.hpp"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace zandor {

namespace {

std::string TwoDigits(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

std::string DateText(const LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string TimeText(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string HoursMinutesText(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 30;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// ---- SystemClock ----

LocalTime SystemClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

std::int64_t SystemClock::MonotonicMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::Sleep(std::int64_t ms) {
  if (ms <= 0) return;
  BeforeWait();
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

bool SystemClock::WaitForInput(std::initializer_list<const WaitSource*> sources,
                               std::int64_t timeoutMs) {
  for (const WaitSource* s : sources) {
    if (s != nullptr && s->InputPending()) return true;
  }
  // Sending what is gathered may find the line gone, which a hang-up watch
  // then reports as pending: look again after it.
  BeforeWait();
  std::vector<pollfd> fds;
  for (const WaitSource* s : sources) {
    if (s == nullptr) continue;
    if (s->InputPending()) return true;
    const int recheck = s->RecheckAfterMs();
    if (recheck >= 0 && (timeoutMs < 0 || recheck < timeoutMs)) timeoutMs = recheck;
    if (s->PollFd() >= 0) {
      const short events = s->HangupOnly() ? POLLRDHUP : POLLIN;
      fds.push_back(pollfd{s->PollFd(), events, 0});
    }
  }
  const std::int64_t deadline = timeoutMs < 0 ? -1 : MonotonicMs() + timeoutMs;
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      const std::int64_t left = deadline - MonotonicMs();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    const int n = poll(fds.data(), fds.size(), wait);
    if (n > 0) return true;
    // A signal ends the wait: the stop-signal pipe is among the sources, and
    // the caller looks at the flags when we return.
    if (n < 0 && errno == EINTR) return false;
    if (n < 0) return false;
    if (deadline < 0 && fds.empty()) return false;
  }
}

}  // namespace zandor
