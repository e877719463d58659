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

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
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

// ---- FakeClock ----

FakeClock::FakeClock(LocalTime start) { Set(start); }

void FakeClock::Set(LocalTime t) {
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
  nowMs_ = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millisecond;
}

LocalTime FakeClock::Now() const {
  std::int64_t ms = nowMs_;
  std::int64_t days = ms / 86400000;
  std::int64_t inDay = ms % 86400000;
  if (inDay < 0) {
    inDay += 86400000;
    --days;
  }
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(inDay / 3600000);
  t.minute = static_cast<int>(inDay / 60000 % 60);
  t.second = static_cast<int>(inDay / 1000 % 60);
  t.millisecond = static_cast<int>(inDay % 1000);
  return t;
}

void FakeClock::Sleep(std::int64_t ms) {
  if (ms <= 0) return;
  BeforeWait();
  nowMs_ += ms;
  waitedMs_ += ms;
}

bool FakeClock::WaitForInput(std::initializer_list<const WaitSource*> sources,
                             std::int64_t timeoutMs) {
  for (const WaitSource* s : sources) {
    if (s != nullptr && s->InputPending()) return true;
  }
  BeforeWait();
  std::int64_t until = timeoutMs < 0 ? -1 : nowMs_ + timeoutMs;
  for (const WaitSource* s : sources) {
    if (s == nullptr) continue;
    if (s->InputPending()) return true;
    const std::int64_t next = s->NextInputAtMs();
    if (next >= 0 && (until < 0 || next < until)) until = next;
    const int recheck = s->RecheckAfterMs();
    if (recheck >= 0 && (until < 0 || nowMs_ + recheck < until)) until = nowMs_ + recheck;
  }
  // A fake wait with nothing scheduled and no limit would never end; treat it
  // as one second so a test that forgot a script fails instead of hanging.
  if (until < 0) until = nowMs_ + 1000;
  if (until > nowMs_) {
    waitedMs_ += until - nowMs_;
    nowMs_ = until;
  }
  for (const WaitSource* s : sources) {
    if (s != nullptr && s->InputPending()) return true;
  }
  return false;
}

}  // namespace zandor
