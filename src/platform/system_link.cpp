#include "platform/system_link.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/raw_mode.hpp"
#include "platform/stop_signals.hpp"

namespace zandor {
namespace {

// A line that takes no byte for this long has nobody behind it: as long as
// the keyboard time-out, so a caller who paused the output (XOFF) is not
// dropped sooner than one who walked away.
constexpr std::int64_t kSendStallMs = 240'000;
constexpr int kStallSliceMs = 1000;
// One look at the caller's line reads at most this much.
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kReadLimit = 64 * 1024;
constexpr int kDcdRecheckMs = 250;

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Readable(int flags) {
  const int mode = flags & O_ACCMODE;
  return mode == O_RDONLY || mode == O_RDWR;
}
bool Writable(int flags) {
  const int mode = flags & O_ACCMODE;
  return mode == O_WRONLY || mode == O_RDWR;
}

// A connection to a caller: a terminal, a pipe or a socket. A regular file,
// /dev/null or a closed descriptor is not one.
bool IsConnection(int fd, struct stat& st) {
  if (fstat(fd, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd));
}

bool IsTcpSocket(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// A descriptor of our own on what fd reaches, so that making it non-blocking
// does not change the one the BBS shares with us. None when that is not
// possible (sockets, or no /proc).
UniqueFd ReopenOwn(int fd, int accessMode) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return UniqueFd(open(path.c_str(), accessMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

// Wakes a wait when the line drops, never for the caller's bytes. It keeps
// watching a connection the BBS handed over while the kit is closed for the
// idle re-open, since that connection stays where it was.
struct SystemLink::Hangup final : WaitSource {
  explicit Hangup(const SystemLink& owner) : link(owner) {}
  int PollFd() const override { return link.carrierLost_ ? -1 : link.readFd_; }
  bool HangupOnly() const override { return true; }
  bool InputPending() const override { return link.readFd_ >= 0 && link.carrierLost_; }
  // DCD dropping on a line that ignores the modem lines hangs nothing up:
  // a pause looks at it now and then.
  int RecheckAfterMs() const override {
    return link.watchDcd_ && !link.carrierLost_ ? kDcdRecheckMs : -1;
  }
  const SystemLink& link;
};

SystemLink::SystemLink(const StopSignals* stopSignals, Environment environment,
                       ModemLines modemLines)
    : stopSignals_(stopSignals),
      environment_(std::move(environment)),
      modemLines_(std::move(modemLines)),
      hangup_(std::make_unique<Hangup>(*this)) {
  if (!environment_) {
    environment_ = [](const std::string& name) {
      const char* value = std::getenv(name.c_str());
      return std::string(value != nullptr ? value : "");
    };
  }
  if (!modemLines_) {
    modemLines_ = [](int fd) {
      int lines = 0;
      return ioctl(fd, TIOCMGET, &lines) == 0 ? lines : -1;
    };
  }
}

SystemLink::~SystemLink() {
  handler_ = nullptr;
  Close();
  Release();
}

bool SystemLink::Adopt(HandleKind kind, int fd) {
  if (open_ || readFd_ >= 0 || fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);  // -1: not an open descriptor
  struct stat st {};
  if (flags == -1 || !IsConnection(fd, st) || !Readable(flags) || !Writable(flags)) return false;
  if (kind == HandleKind::kTelnet && !S_ISSOCK(st.st_mode)) return false;
  adoptedKind_ = kind;
  adoptedFd_ = fd;
  if (onAdopt) onAdopt(fd);
  return true;
}

std::int16_t SystemLink::Open(const LinkOptions& options) {
  const int port = options.port;
  const bool fossil = options.fossil;
  const int flowControl = options.flowControl;
  if (open_) Close();
  carrierLost_ = false;
  if (readFd_ < 0) {
    // The first open finds the connection; a re-open keeps it.
    if (adoptedKind_) {
      OpenAdopted();
    } else if (fossil) {
      if (!OpenStdio()) return 0;
    } else if (!devicePath_.empty()) {
      // The device went away between the time watch's close and this open
      // (a USB adapter pulled out): the caller is gone, the door is not wrong.
      try {
        OpenSerialDevice(port, flowControl);
      } catch (const DoorError&) {
        carrierLost_ = true;
      }
    } else {
      OpenSerialDevice(port, flowControl);
    }
  }
  open_ = true;
  if (telnet_ && !greeted_) {
    greeted_ = true;
    WriteRaw(telnet_->Greeting(), false);
  }
  return fossil ? kFossilSignature : 0;
}

void SystemLink::OpenSerialDevice(int port, int flowControl) {
  const std::string name = "COM" + std::to_string(port);
  std::string path = environment_(name);
  if (path.empty()) {
    if (port < 1) {
      throw DoorError{err::kDeviceUnavailable, 0, name + " is not a serial port"};
    }
    path = "/dev/ttyS" + std::to_string(port - 1);
  }
  UniqueFd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    const int e = errno;
    ThrowErrno(e, name + " (" + path + "): " + std::strerror(e));
  }
  if (!isatty(fd.get())) {
    throw DoorError{err::kDeviceUnavailable, 0, name + " (" + path + ") is not a serial device"};
  }
  kind_ = Kind::kSerialDevice;
  devicePath_ = path;
  ownRead_ = std::move(fd);
  readFd_ = writeFd_ = ownRead_.get();
  PrepareTerminal(readFd_, true, flowControl);
}

bool SystemLink::OpenStdio() {
  struct stat in {};
  struct stat out {};
  const int inFlags = fcntl(0, F_GETFL);
  const int outFlags = fcntl(1, F_GETFL);
  if (inFlags == -1 || outFlags == -1 || !Readable(inFlags) || !Writable(outFlags) ||
      !IsConnection(0, in) || !IsConnection(1, out)) {
    return false;
  }
  kind_ = Kind::kStdio;
  if (S_ISSOCK(in.st_mode) && S_ISSOCK(out.st_mode)) {
    socket_ = true;
    readFd_ = 0;
    writeFd_ = 1;
    SetNoDelay(1);
    if (IsTcpSocket(0)) {
      kind_ = plainSocket_ ? Kind::kPlainSocket : Kind::kTelnet;
      if (!plainSocket_) telnet_.emplace();
    }
    return true;
  }
  const bool sameTerminal =
      S_ISCHR(in.st_mode) && S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev;
  if (sameTerminal) {
    ownRead_ = ReopenOwn(0, O_RDWR);
    readFd_ = writeFd_ = ownRead_.get();
  } else {
    ownRead_ = ReopenOwn(0, O_RDONLY);
    ownWrite_ = ReopenOwn(1, O_WRONLY);
    readFd_ = ownRead_.get();
    writeFd_ = ownWrite_.get();
  }
  if (readFd_ < 0 || writeFd_ < 0) {
    // Without /proc the shared descriptors are used as they are: reads are
    // still preceded by a poll, but a write to a full line may block.
    Release();
    readFd_ = 0;
    writeFd_ = 1;
  }
  if (S_ISCHR(in.st_mode)) PrepareTerminal(readFd_, false, 0);
  return true;
}

void SystemLink::OpenAdopted() {
  const int fd = adoptedFd_;
  struct stat st {};
  fstat(fd, &st);
  socket_ = S_ISSOCK(st.st_mode);
  readFd_ = writeFd_ = fd;
  if (socket_) SetNoDelay(fd);
  if (*adoptedKind_ == HandleKind::kTelnet) {
    kind_ = plainSocket_ ? Kind::kPlainSocket : Kind::kTelnet;
    if (!plainSocket_) telnet_.emplace();
    return;
  }
  kind_ = Kind::kAdoptedSerial;
  if (!socket_) {
    if (UniqueFd own = ReopenOwn(fd, O_RDWR)) {
      ownRead_ = std::move(own);
      readFd_ = writeFd_ = ownRead_.get();
    }
  }
  if (isatty(readFd_)) PrepareTerminal(readFd_, true, 3);
}

// Only a TCP socket has the option; on any other the look-up fails and
// nothing changes. A socket that has it on already is left alone.
void SystemLink::SetNoDelay(int fd) {
  int before = 0;
  socklen_t length = sizeof before;
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &before, &length) != 0 || before != 0) return;
  const int on = 1;
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0) noDelayFd_ = fd;
}

void SystemLink::PrepareTerminal(int fd, bool serialLine, int flowControl) {
  termios found{};
  if (tcgetattr(fd, &found) != 0) return;
  termios t = RawTerminalMode(found);
  // Reads never wait: the descriptor is non-blocking and the door polls.
  t.c_cc[VMIN] = 1;
  if (serialLine) {
    // Closing must not hang up: the BBS takes the caller back.
    t.c_cflag &= ~HUPCL;
    // The carrier is DCD where the device has one and it is up now: then it
    // dropping is the caller gone, whatever CLOCAL says. A three-wire cable
    // (DCD never up) and a pty (no modem lines) are watched for hang-ups only.
    const int lines = modemLines_(fd);
    watchDcd_ = lines >= 0 && (lines & TIOCM_CAR) != 0;
    if (flowControl == 3) {
      t.c_iflag |= IXON | IXOFF;
      // RTS/CTS on a cable whose CTS is down would hold back every byte for
      // good; such a line gets XON/XOFF alone.
      if (lines < 0 || (lines & TIOCM_CTS) != 0) t.c_cflag |= CRTSCTS;
    }
  }
  tcsetattr(fd, TCSANOW, &t);
  terminalFd_ = fd;
  savedTerminal_ = found;
  if (serialLine) savedTerminal_->c_cflag &= ~HUPCL;
}

void SystemLink::Close() {
  if (!open_) return;
  // The door's last words still leave; a line found gone here raises
  // nothing, as the door is already on its way out or re-opening.
  WriteGathered(false);
  open_ = false;
  if (kind_ != Kind::kSerialDevice) return;  // the BBS's connection stays as it is
  // The line's own settings go back before the device is let go, with DTR
  // kept up; output nobody can receive any more (the line dropped, or the BBS
  // said the caller has gone) is not waited for.
  const bool stopped = stopSignals_ != nullptr && stopSignals_->Pending() != 0;
  if (carrierLost_ || stopped) tcflush(readFd_, TCOFLUSH);
  Release();
}

// Puts back every terminal setting and descriptor the link changed.
void SystemLink::Release() {
  if (savedTerminal_ && terminalFd_ >= 0) tcsetattr(terminalFd_, TCSANOW, &*savedTerminal_);
  savedTerminal_.reset();
  terminalFd_ = -1;
  if (noDelayFd_ >= 0) {
    const int off = 0;
    setsockopt(noDelayFd_, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
    noDelayFd_ = -1;
  }
  ownRead_.reset();
  ownWrite_.reset();
  readFd_ = writeFd_ = -1;
  watchDcd_ = false;
}

// Everything the line holds now, up to kReadLimit: a look that empties it
// also tells the keys layer the line is quiet.
void SystemLink::ReadAvailable() {
  std::size_t total = 0;
  char buffer[kReadChunk];
  const std::int64_t now = NowMs();
  if (readPos_ == received_.size()) {
    received_.clear();
    readPos_ = 0;
  }
  bool drained = false;
  while (open_ && !carrierLost_ && total < kReadLimit) {
    pollfd p{readFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
      drained = true;
      break;
    }
    const ssize_t n = socket_ ? recv(readFd_, buffer, sizeof buffer, MSG_DONTWAIT)
                              : read(readFd_, buffer, sizeof buffer);
    if (n == 0) {
      carrierLost_ = true;
      return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        drained = true;
        break;
      }
      carrierLost_ = true;  // EIO after a hang-up, ECONNRESET
      return;
    }
    total += static_cast<std::size_t>(n);
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    std::string decoded;
    if (telnet_) {
      std::string replies;
      decoded = telnet_->Decode(bytes, now, replies);
      if (!replies.empty()) WriteRaw(replies, false);
      bytes = decoded;
    }
    received_ += keys_.Feed(bytes, now);
  }
  if (drained) received_ += keys_.Idle(now);
}

int SystemLink::RecheckAfterMs() const {
  return open_ && !carrierLost_ ? keys_.RecheckAfterMs(NowMs()) : -1;
}

bool SystemLink::ModemCarrierGone() const {
  if (!watchDcd_) return false;
  const int lines = modemLines_(readFd_);
  return lines >= 0 && (lines & TIOCM_CAR) == 0;
}

bool SystemLink::CarrierLost() {
  if (!open_) return false;
  if (!carrierLost_) {
    pollfd p[2] = {{readFd_, POLLRDHUP, 0}, {writeFd_, 0, 0}};
    const nfds_t count = writeFd_ != readFd_ ? 2 : 1;
    bool hungUp = false;
    if (poll(p, count, 0) > 0) {
      for (nfds_t i = 0; i < count; ++i) {
        hungUp = hungUp || (p[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
      }
    }
    // Keys typed before the hang-up are still read; the line counts as gone
    // once nothing is left to read.
    if (hungUp) {
      ReadAvailable();
      pollfd again{readFd_, POLLIN, 0};
      if (!carrierLost_ && !(poll(&again, 1, 0) > 0 && (again.revents & POLLIN))) {
        carrierLost_ = true;
      }
    }
    if (ModemCarrierGone()) carrierLost_ = true;
  }
  return carrierLost_;
}

void SystemLink::Raise() {
  if (!handler_) return;
  const std::function<void()> handler = handler_;
  handler();
}

void SystemLink::LoseCarrier() { carrierLost_ = true; }

// A line that is gone stays readable (end of file, POLLHUP) for ever; a wait
// for the caller's bytes must not return at once because of it. The hang-up
// watch tells of the loss.
int SystemLink::PollFd() const { return open_ && !carrierLost_ ? readFd_ : -1; }

const WaitSource* SystemLink::HangupWatch() const { return hangup_.get(); }

void SystemLink::PurgeInput() {
  if (!open_) return;
  ReadAvailable();
  received_.clear();
  readPos_ = 0;
}

bool SystemLink::CharWaiting() {
  if (!open_) return false;
  if (handler_ && CarrierLost()) Raise();
  if (readPos_ == received_.size()) ReadAvailable();
  return readPos_ < received_.size();
}

int SystemLink::ReadChar() {
  if (!open_) return 0;
  if (readPos_ == received_.size()) ReadAvailable();
  if (readPos_ == received_.size()) return 0;
  return static_cast<unsigned char>(received_[readPos_++]);
}

void SystemLink::Send(std::string_view bytes) {
  if (!open_ || bytes.empty()) return;
  if (carrierLost_ || (handler_ && stopSignals_ != nullptr && stopSignals_->Pending() != 0)) {
    gathered_.clear();
    Raise();
    return;
  }
  std::string utf8;
  if (toCaller_) {
    utf8 = toCaller_->Translate(bytes);
    bytes = utf8;
  }
  if (telnet_) {
    gathered_ += telnet_->Encode(bytes);
  } else {
    gathered_ += bytes;
  }
  if (gathered_.size() >= kOutputBuffer) Flush();
}

void SystemLink::SetCallerUtf8(bool on) {
  if (on) {
    toCaller_.emplace(true, TerminalTranslator::Viewer::kCaller);
  } else {
    toCaller_.reset();
  }
  keys_.SetUtf8(on);
}

void SystemLink::Flush() { WriteGathered(true); }

void SystemLink::WriteGathered(bool mayRaise) {
  if (gathered_.empty()) return;
  // Taken out first: the notification this write may raise ends the door,
  // whose exit closes the link, which flushes again.
  const std::string bytes = std::move(gathered_);
  gathered_.clear();
  WriteRaw(bytes, mayRaise);
}

// The whole text in one write when the line takes it, which it nearly
// always does; a full line is waited on, but never past a hang-up or a
// SIGTERM, nor past kSendStallMs. The signal counts also with the
// notification off: the door's exit says goodbye with it off, and must still
// write the drop file back before the BBS loses patience.
void SystemLink::WriteRaw(std::string_view bytes, bool mayRaise) {
  std::int64_t stalledSince = -1;
  while (!bytes.empty() && !carrierLost_) {
    const ssize_t n =
        socket_ ? send(writeFd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                : write(writeFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      stalledSince = -1;
      continue;
    }
    const bool watchStops = stopSignals_ != nullptr;
    if (watchStops && stopSignals_->Pending() != 0) {
      LoseCarrier();  // a line nobody drains after the caller has gone
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      LoseCarrier();  // EPIPE, EIO, ECONNRESET: nobody is listening
      break;
    }
    const std::int64_t now = NowMs();
    if (stalledSince < 0) stalledSince = now;
    if (now - stalledSince >= kSendStallMs) {
      LoseCarrier();
      break;
    }
    pollfd p[2] = {{writeFd_, POLLOUT, 0}, {watchStops ? stopSignals_->PollFd() : -1, POLLIN, 0}};
    if (poll(p, 2, kStallSliceMs) > 0 && (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      LoseCarrier();
    }
  }
  if (mayRaise && (carrierLost_ || !bytes.empty())) Raise();
}

}  // namespace zandor
