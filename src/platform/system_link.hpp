// The real link to the caller, on Linux.
//
// Three kinds of connection sit behind the kit's operations:
// - a serial device driven through termios (without "/FD"): COM n is
//   /dev/ttyS(n-1) unless the environment variable COMn names another device;
// - the connection the BBS hands over on standard input and output (with
//   "/FD", where a FOSSIL driver used to be): a pty, a pipe or a socket;
// - telnet, when that connection (or a descriptor adopted from the drop file)
//   is a TCP socket to the caller's client, unless the socket is to carry
//   plain data (a BBS that relays the door's bytes to its own telnet caller).
// Neither the idle re-open nor the door's exit may drop the caller: the BBS
// takes the caller back. A serial device is closed with DTR left up, and a
// connection the BBS handed over is never closed; only the kit's own state is
// refreshed. Terminal settings changed for the call are put back when the
// link is destroyed.
//
// What the door sends is gathered and leaves in one write at the next Flush
// (the door flushes whenever it waits) or when the gathered bytes fill
// kOutputBuffer: many small writes on a socket otherwise wait, burst after
// burst, for the caller's delayed acknowledgement. A TCP socket gets
// TCP_NODELAY for the call for the same reason.
//
// For a caller whose terminal shows UTF-8, every Send is turned into it on
// the way in, before telnet doubles 0xFF: nothing the door sends passes
// around the conversion.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/caller_keys.hpp"
#include "platform/cp437.hpp"
#include "platform/link.hpp"
#include "platform/telnet.hpp"
#include "platform/unique_fd.hpp"

namespace zandor {

class StopSignals;

class SystemLink final : public Link {
 public:
  using Environment = std::function<std::string(const std::string&)>;
  // The modem lines of a serial device (TIOCM_* bits), -1 when it has none.
  using ModemLines = std::function<int(int fd)>;
  // stopSignals (may be null) makes a send that waits on a stalled line give
  // up when SIGTERM or SIGHUP says the caller has gone; environment looks up
  // COMn (the process environment when empty); modemLines reads DCD (the
  // device's own lines when empty).
  explicit SystemLink(const StopSignals* stopSignals, Environment environment = {},
                      ModemLines modemLines = {});
  ~SystemLink() override;
  SystemLink(const SystemLink&) = delete;
  SystemLink& operator=(const SystemLink&) = delete;

  std::int16_t Open(const LinkOptions& options) override;
  void Close() override;
  void PurgeInput() override;
  bool CharWaiting() override;
  int ReadChar() override;
  bool CarrierLost() override;
  void Send(std::string_view bytes) override;
  void Flush() override;
  void SetCarrierHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  bool CarrierHandlerSet() const override { return static_cast<bool>(handler_); }
  bool Adopt(HandleKind kind, int fd) override;
  void SetPlainSocket(bool on) override { plainSocket_ = on; }
  const WaitSource* HangupWatch() const override;
  void ListenForCursorReport(bool on) override { keys_.PassCursorReports(on); }
  void SetCallerUtf8(bool on) override;
  bool CallerUtf8() const override { return toCaller_.has_value(); }

  int PollFd() const override;
  bool InputPending() const override { return open_ && readPos_ < received_.size(); }
  // An unfinished escape sequence is decided by a look once the line has
  // been quiet long enough.
  int RecheckAfterMs() const override;

  // Told of every descriptor adopted, before the link uses it.
  std::function<void(int fd)> onAdopt;

  // What the link is talking to, for the sysop's guide and for tests.
  enum class Kind { kNone, kSerialDevice, kStdio, kAdoptedSerial, kTelnet, kPlainSocket };
  Kind kind() const { return kind_; }
  bool IsOpen() const { return open_; }
  // The most the link gathers before it writes without waiting for a Flush.
  static constexpr std::size_t kOutputBuffer = 16 * 1024;
  // The device a serial open used, e.g. "/dev/ttyS0".
  const std::string& devicePath() const { return devicePath_; }

 private:
  struct Hangup;

  void OpenSerialDevice(int port, int flowControl);
  bool OpenStdio();
  void OpenAdopted();
  void PrepareTerminal(int fd, bool serialLine, int flowControl);
  void ReadAvailable();
  void WriteRaw(std::string_view bytes, bool mayRaise);
  void WriteGathered(bool mayRaise);
  void SetNoDelay(int fd);
  void LoseCarrier();
  void Raise();
  void Release();
  bool ModemCarrierGone() const;

  const StopSignals* stopSignals_;
  Environment environment_;
  ModemLines modemLines_;
  std::unique_ptr<Hangup> hangup_;
  std::function<void()> handler_;

  Kind kind_ = Kind::kNone;
  bool open_ = false;
  bool carrierLost_ = false;
  // What the link reads and writes: descriptors of its own (a serial device,
  // its own opening of the BBS's connection), held by ownRead_ and ownWrite_,
  // or the BBS's as handed over, which nothing here owns or closes.
  int readFd_ = -1;
  int writeFd_ = -1;
  UniqueFd ownRead_;
  UniqueFd ownWrite_;
  bool socket_ = false;
  std::string devicePath_;

  // A terminal whose settings the door changed, to be put back.
  int terminalFd_ = -1;
  std::optional<termios> savedTerminal_;
  bool watchDcd_ = false;

  // Descriptor adopted from the drop file, before the first Open: the BBS's.
  std::optional<HandleKind> adoptedKind_;
  int adoptedFd_ = -1;

  bool plainSocket_ = false;
  std::optional<TelnetCodec> telnet_;
  // Set while the caller's terminal shows UTF-8.
  std::optional<TerminalTranslator> toCaller_;
  bool greeted_ = false;
  std::string gathered_;
  // A socket whose TCP_NODELAY the door switched on, to be switched off.
  int noDelayFd_ = -1;
  // Keys read and not yet taken: received_ from readPos_ on.
  std::string received_;
  std::size_t readPos_ = 0;
  CallerKeys keys_;
};

}  // namespace zandor
