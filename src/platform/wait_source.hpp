// Something the door can wait on: a link to the caller, the local keyboard,
// the stop-signal pipe. Real sources hand poll() a descriptor; fakes say when
// their scripted input becomes due so the fake clock can jump straight there.
#pragma once

#include <cstdint>

namespace zandor {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Descriptor to poll for reading, or -1 when there is none.
  virtual int PollFd() const { return -1; }
  // True when the descriptor is watched only for a hang-up (the peer closing
  // or the line dropping), not for bytes to read.
  virtual bool HangupOnly() const { return false; }
  // True when input is already buffered and a wait must not block.
  virtual bool InputPending() const = 0;
  // For fakes: monotonic milliseconds at which more input becomes pending,
  // or -1 when nothing is scheduled.
  virtual std::int64_t NextInputAtMs() const { return -1; }
  // Milliseconds after which the source wants another look even without a
  // readable byte (a lone Esc waiting to be told from a key sequence); -1 none.
  virtual int RecheckAfterMs() const { return -1; }
};

}  // namespace zandor
