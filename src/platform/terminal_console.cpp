// The sysop's own Linux terminal as the local console.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/cp437.hpp"
#include "platform/key_decoder.hpp"
#include "platform/raw_mode.hpp"
#include "platform/stop_signals.hpp"
#include "platform/unique_fd.hpp"

namespace zandor {
namespace {

// Back to a plain terminal with the prompt below the door's last row.
constexpr std::string_view kLeaveBytes = "\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
static_assert(ScreenCells::kRows == 25, "kLeaveBytes names the last row");
// A shell started from the door gets a plain, clear screen with its prompt at
// the top; Resume repaints everything from the cells afterwards.
constexpr std::string_view kSuspendBytes = "\x1b[r\x1b[0m\x1b[?25h\x1b[2J\x1b[H";

constexpr int kWriteStallMs = 2000;
constexpr std::string_view kGrowWindow = "\x1b[8;25;80t";

void RestoreAtExit() { StopSignals::RestoreArmedTerminal(); }

class TerminalConsole final : public HeadlessConsole {
 public:
  TerminalConsole(const Clock& clock, UniqueFd fd, const termios& saved, bool utf8)
      : clock_(clock), tty_(std::move(fd)), fd_(tty_.get()), saved_(saved), translator_(utf8),
        keys_(utf8) {
    // exit() from deep down skips the destructor; the sysop still gets a
    // usable shell back.
    static const bool atExitRegistered = std::atexit(RestoreAtExit) == 0;
    (void)atExitRegistered;
    StopSignals::Install();
    StopSignals::ArmTerminalRestore(fd_, saved_, kLeaveBytes);
    EnterRawMode();
    // Whatever was typed at the shell before the door started (or between
    // two calls) is not meant for it: as sysop keys it would answer the
    // caller's questions.
    tcflush(fd_, TCIFLUSH);
    // The status rows need a 25th row and the caller's screen 80 columns;
    // a smaller window is asked to grow (terminals that cannot, ignore it).
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        (size.ws_row < ScreenCells::kRows || size.ws_col < ScreenCells::kCols)) {
      WriteAll(kGrowWindow);
    }
  }

  ~TerminalConsole() override {
    StopSignals::DisarmTerminalRestore();
    if (!suspended_) LeaveRawMode();
  }

  std::string PollKey() override {
    if (suspended_) return {};
    ReadAvailable();
    return keys_.Next(clock_.MonotonicMs());
  }
  bool HasKeyboard() const override { return !gone_; }
  void Beep() override {
    HeadlessConsole::Beep();
    if (!suspended_) WriteAll("\a");
  }

  void Suspend() override {
    if (suspended_) return;
    LeaveRawMode(kSuspendBytes);
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_) return;
    suspended_ = false;
    EnterRawMode();
    // The shell moved the cursor and reset the colours; the cells still hold
    // what the door last set.
    const ScreenCells& cells = Cells();
    const std::uint8_t attr = cells.CurrentAttribute();
    SetWindow(cells.ScrollTop(), cells.ScrollBottom());  // keeps the cursor where it was
    SetColour((attr & 0x0F) | ((attr & 0x80) ? 16 : 0), (attr >> 4) & 0x07);
    ShowCursor(cells.CursorVisible());
  }

  bool LetGoIfSameTerminal(int fd) override {
    if (gone_ || !SameTerminal(fd_, fd)) return false;
    // Nothing more is written or read here; the settings go back as found,
    // for the link to make its own.
    StopSignals::DisarmTerminalRestore();
    tcsetattr(fd_, TCSANOW, &saved_);
    gone_ = true;
    return true;
  }

  int PollFd() const override { return suspended_ || gone_ ? -1 : fd_; }
  bool InputPending() const override {
    return !suspended_ && keys_.Ready(clock_.MonotonicMs());
  }
  int RecheckAfterMs() const override {
    return suspended_ ? -1 : keys_.RecheckAfterMs(clock_.MonotonicMs());
  }

 protected:
  void Emit(std::string_view bytes) override {
    // Translate even when nothing is written, so a sequence split around a
    // suspension is still followed.
    const std::string out = translator_.Translate(bytes);
    if (!suspended_) WriteAll(out);
  }

 private:
  void EnterRawMode() {
    const termios raw = RawTerminalMode(saved_);
    tcsetattr(fd_, TCSANOW, &raw);
  }

  void LeaveRawMode(std::string_view bytes = kLeaveBytes) {
    WriteAll(bytes);
    tcsetattr(fd_, TCSANOW, &saved_);
  }

  // The local screen is a courtesy: a terminal that stalls or went away loses
  // output instead of stopping the caller's game.
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty() && !gone_) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, kWriteStallMs);
        if (ready == 0) return;
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) gone_ = true;
      } else {
        gone_ = true;  // EIO: the terminal was closed
      }
    }
  }

  void ReadAvailable() {
    if (gone_) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    bool gotBytes = false;
    if (p.revents & POLLIN) {
      char buffer[256];
      for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
          keys_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), clock_.MonotonicMs());
          gotBytes = true;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) gone_ = true;
        break;
      }
    }
    // With VMIN 0 a hung-up terminal reads as "no bytes"; only poll tells.
    if (!gotBytes && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
  }

  const Clock& clock_;
  const UniqueFd tty_;
  const int fd_;  // tty_'s
  const termios saved_;
  TerminalTranslator translator_;
  KeyDecoder keys_;
  bool suspended_ = false;
  bool gone_ = false;
};

// The device behind a terminal descriptor. fstat on a descriptor opened as
// /dev/tty reports /dev/tty itself (5, 0); the ioctl names the real one.
bool TerminalDevice(int fd, dev_t& device) {
  if (!isatty(fd)) return false;
  unsigned int real = 0;
  if (ioctl(fd, TIOCGDEV, &real) == 0) {
    device = static_cast<dev_t>(real);
    return true;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  device = st.st_rdev;
  return true;
}

}  // namespace

bool SameTerminal(int fdA, int fdB) {
  dev_t a = 0;
  dev_t b = 0;
  const bool ttyA = TerminalDevice(fdA, a);
  const bool ttyB = TerminalDevice(fdB, b);
  if (ttyA || ttyB) return ttyA && ttyB && a == b;
  struct stat sa {};
  struct stat sb {};
  if (fstat(fdA, &sa) != 0 || fstat(fdB, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void QuietStandardErrorIfSameAs(int callerFd) {
  if (!SameTerminal(2, callerFd) && !(callerFd == 0 && SameTerminal(2, 1))) return;
  const UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (null) null.DupOnto(2);
}

std::unique_ptr<Console> OpenTerminalConsole(const Clock& clock, bool stdioIsCallerLink) {
  UniqueFd fd(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return nullptr;
  termios saved{};
  // The caller must never reach the sysop's keys.
  if ((stdioIsCallerLink && (SameTerminal(fd.get(), 0) || SameTerminal(fd.get(), 1))) ||
      tcgetattr(fd.get(), &saved) != 0) {
    return nullptr;
  }
  const bool utf8 =
      LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  return std::make_unique<TerminalConsole>(clock, std::move(fd), saved, utf8);
}

}  // namespace zandor
