#include "support/fake_clock.hpp"

namespace zandor {

namespace {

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
