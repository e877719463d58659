// How this door waits while another node holds the directory lock (a
// month's reset script can take a while): it goes on hearing the caller
// hang up and the stop signals, and ends the door as any hang-up does;
// after kNoticeMs the caller sees kNotice on row 23, wiped again once the
// lock is taken. Once the door is ending, it only waits: the door's end may
// save under the lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.hpp"
#include "record/caller_info.hpp"
#include "terminal/machine.hpp"

namespace zandor {

class Output;
class TimeWatch;

class LockWait final : public files::LockWaiter {
 public:
  LockWait(Platform& platform, CallerInfo& caller, Output& output, TimeWatch& timeWatch)
      : platform_(platform), caller_(caller), output_(output), timeWatch_(timeWatch) {}
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  static constexpr std::int64_t kNoticeMs = 1000;
  static constexpr std::string_view kNotice = "Please wait, the game files are busy...";

  bool Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) override;
  [[noreturn]] void GaveUp() override;
  void Taken() override;

 private:
  // The caller has gone or a stop signal came.
  bool Gone() const;
  // Shows text without the carrier-loss notification: a hang-up it meets is
  // left for the next look at the line, so that the door never ends while
  // it holds or claims the shared lock.
  void ShowQuietly(std::string_view text, int fg, int row, int col);

  Platform& platform_;
  CallerInfo& caller_;
  Output& output_;
  TimeWatch& timeWatch_;
  std::int64_t sinceMs_ = 0;
  bool shown_ = false;
  std::int16_t row_ = 1;  // the cursor before the notice
  std::int16_t col_ = 1;
};

}  // namespace zandor
