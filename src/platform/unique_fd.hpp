// The one owner of an open file descriptor: it closes the descriptor when it
// goes, so no way out of a function (an exception, an early return) leaves
// one open, and none is closed twice. Whoever holds a UniqueFd holds the
// descriptor; a plain int is a descriptor that somebody else owns (the BBS's
// connection on standard input/output, one named in its drop file).
#pragma once

#include <utility>

namespace zandor {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Hands the descriptor on without closing it: from here on whoever took
  // it (a stream, another thread) closes it.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and holds fd instead.
  void reset(int fd = -1) noexcept;
  // Closes the descriptor now and says how that went: 0, or the error of
  // the close (where a network share reports a write that did not make it).
  // An interrupted close counts as done, since Linux lets the descriptor
  // go either way.
  int CloseReporting() noexcept;

  // The descriptor given to a program about to start: target becomes
  // another descriptor of the same file, one that survives exec (standard
  // input, output and error of a child between fork and exec; the door's
  // own standard error). This object keeps its own. Async-signal-safe.
  bool DupOnto(int target) const noexcept;

  // What a child between fork and exec does with every other descriptor of
  // the door: closes all from first up, so that the program it starts
  // inherits none. highest is where a kernel without close_range stops
  // trying; take it from HighestPossible() before the fork. Async-signal-safe.
  static void CloseAllFrom(int first, int highest) noexcept;
  static int HighestPossible() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace zandor
