// Fuzz target: the caller's byte stream as the door reads it. Reads of
// arbitrary bytes at arbitrary times go through the telnet filter into the
// caller's key decoder, as the line hands them on, and the same keys into
// the terminal key decoder; between reads the line is found quiet or a
// setting changes. Beyond not crashing, what must hold whatever comes:
// - telnet answers are whole commands, never more bytes than came in;
// - a second's quiet ends any subnegotiation, command or sequence: then a
//   key's sequence gives the key, a cursor report passes only while one is
//   listened for, and bytes typed come through as typed;
// - the keys hold no NUL, LF or DEL, and never more keys than bytes;
// - an unfinished sequence is over once the line stayed quiet long enough;
// - the terminal decoder's keys are one character or NUL and a scan code,
//   and a key is ready exactly when the next read gives one;
// - what the decoders hold between reads stays small however long the
//   stream.
//
// The input: a flags byte (bit 0 telnet, bit 1 the terminal decoder reads
// UTF-8, bit 2 the caller types UTF-8, bit 3 cursor reports listened for),
// then steps of a head byte and a delay byte:
//   head & 3 == 0 or 1: a read of (head >> 2) + 1 bytes, which follow;
//   head & 3 == 2: a look at the line that finds nothing more;
//   head & 3 == 3: cursor reports (head bit 2 clear) or UTF-8 (set),
//                  on when head bit 3 is set.
// The delay byte moves the clock on first: below 128 that many ms, below
// 192 steps of 16 ms, above that steps of 250 ms.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/caller_keys.hpp"
#include "platform/key_decoder.hpp"
#include "platform/telnet.hpp"

namespace {

using zandor::CallerKeys;
using zandor::KeyDecoder;
using zandor::TelnetCodec;

// Far above what any decoder needs to keep (a sequence, a character), far
// below what the longest input would leave if a decoder kept it.
constexpr std::size_t kHeldLimit = 2048;

void Check(bool holds) {
  if (!holds) std::abort();
}

std::int64_t Delay(std::uint8_t d) {
  if (d < 128) return d;
  if (d < 192) return (d - 128) * 16;
  return (d - 192) * 250;
}

void CheckCallerKeys(std::string_view keys) {
  for (const char c : keys) Check(c != '\0' && c != '\n' && c != '\x7f');
}

void CheckReplies(std::string_view replies) {
  Check(replies.size() % 3 == 0);
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    const auto verb = static_cast<unsigned char>(replies[i + 1]);
    Check(static_cast<unsigned char>(replies[i]) == zandor::telnet::kIac);
    Check(verb >= zandor::telnet::kWill && verb <= zandor::telnet::kDont);
  }
}

class Stream {
 public:
  Stream(bool telnet, bool terminalUtf8) : telnet_(telnet), terminal_(terminalUtf8) {}

  void Read(std::string_view bytes, std::int64_t now) {
    std::string decoded(bytes);
    if (telnet_) {
      std::string replies;
      decoded = codec_.Decode(bytes, now, replies);
      CheckReplies(replies);
      telnetIn_ += bytes.size();
      repliesOut_ += replies.size();
      Check(repliesOut_ <= telnetIn_);
      Check(decoded.size() <= bytes.size());
    }
    keysIn_ += decoded.size();
    Keys(keys_.Feed(decoded, now));
    lastByteMs_ = now;
    terminal_.Feed(decoded, now);
    Drain(now);
  }

  // The line was looked at and nothing came.
  void Quiet(std::int64_t now) {
    Keys(keys_.Idle(now));
    const int recheck = keys_.RecheckAfterMs(now);
    Check(recheck == -1 || (recheck >= 1 && recheck <= CallerKeys::kBurstGapMs));
    if (now - lastByteMs_ >= CallerKeys::kBurstGapMs) Check(recheck == -1);
    Drain(now);
    if (now - lastByteMs_ >= KeyDecoder::kEscTimeoutMs) Check(terminal_.RecheckAfterMs(now) == -1);
  }

  void PassReports(bool on) { keys_.PassCursorReports(on); }
  void SetUtf8(bool on) { keys_.SetUtf8(on); }

  // After a second's quiet, whatever came before, the line is as new: keys
  // typed come through as typed, a key's sequence gives the key, a cursor
  // report passes only while one is listened for.
  void CheckStillListening(std::int64_t now) {
    now += TelnetCodec::kSubnegotiationMs;
    Quiet(now);
    if (telnet_) {
      // IAC NOP ends any command begun; a subnegotiation has run out of time.
      std::string replies;
      const std::string decoded = codec_.Decode(std::string_view("\xff\xf1ok", 4), now, replies);
      Check(decoded.size() >= 2 && decoded.substr(decoded.size() - 2) == "ok");
    }
    Check(keys_.Feed("\x1b[A", now).empty());
    keys_.PassCursorReports(true);
    Check(keys_.Feed("\x1b[12;40R", now) == "\x1b[12;40R");
    keys_.PassCursorReports(false);
    Check(keys_.Feed("\x1b[12;40R", now).empty());
    Check(keys_.Feed("ok", now) == "ok");
    terminal_.Feed("\x1b[Aok", now);
    Check(terminal_.Next(now) == std::string("\0H", 2));
    Check(terminal_.Next(now) == "o" && terminal_.Next(now) == "k");
  }

 private:
  void Keys(const std::string& keys) {
    CheckCallerKeys(keys);
    keysOut_ += keys.size();
    Check(keysOut_ <= keysIn_);
  }

  // Every key the terminal decoder has, as the console takes them.
  void Drain(std::int64_t now) {
    while (true) {
      const int recheck = terminal_.RecheckAfterMs(now);
      Check(recheck >= -1 && recheck <= KeyDecoder::kEscTimeoutMs);
      const bool ready = terminal_.Ready(now);
      Check(ready == (recheck == 0));
      const std::string key = terminal_.Next(now);
      Check(ready == !key.empty());
      if (key.empty()) return;
      Check(key.size() == 1 ? key[0] != '\0' && key[0] != '\n' && key[0] != '\x7f'
                            : key.size() == 2 && key[0] == '\0' && key[1] != '\0');
      Check(++terminalKeys_ <= keysIn_);
    }
  }

  bool telnet_;
  TelnetCodec codec_;
  CallerKeys keys_;
  KeyDecoder terminal_;
  std::size_t telnetIn_ = 0, repliesOut_ = 0;  // bytes
  std::size_t keysIn_ = 0, keysOut_ = 0, terminalKeys_ = 0;
  std::int64_t lastByteMs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t heldBefore = __sanitizer_get_current_allocated_bytes();
  {
    const std::uint8_t flags = data[0];
    Stream stream((flags & 1) != 0, (flags & 2) != 0);
    stream.SetUtf8((flags & 4) != 0);
    stream.PassReports((flags & 8) != 0);
    std::int64_t now = 1000;
    std::size_t at = 1;
    while (at + 2 <= size) {
      const std::uint8_t head = data[at];
      now += Delay(data[at + 1]);
      at += 2;
      switch (head & 3) {
        case 0:
        case 1: {
          const std::size_t length = std::min<std::size_t>((head >> 2) + 1, size - at);
          const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
          at += length;
          stream.Read(bytes, now);
          break;
        }
        case 2:
          stream.Quiet(now);
          break;
        default:
          if ((head & 4) == 0) {
            stream.PassReports((head & 8) != 0);
          } else {
            stream.SetUtf8((head & 8) != 0);
          }
          break;
      }
      Check(__sanitizer_get_current_allocated_bytes() <= heldBefore + kHeldLimit);
    }
    stream.CheckStillListening(now);
  }
  return 0;
}
