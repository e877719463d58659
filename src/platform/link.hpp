// The link to the caller: the serial communications kit's eight operations.
//
// Real links (serial device, the BBS's standard input/output, telnet) sit
// behind the same interface; local mode uses the null link and tests use the
// fake, which scripts the caller's bytes and records every Send.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/caller_keys.hpp"
#include "platform/cp437.hpp"
#include "platform/screen_cells.hpp"
#include "platform/wait_source.hpp"

namespace zandor {

class Clock;

inline constexpr std::int16_t kFossilSignature = 6484;  // 0x1954

// What a descriptor handed over by the BBS (named in its drop file) carries.
enum class HandleKind { kSerial, kTelnet };

class Link : public WaitSource {
 public:
  // statusOrIrq receives kFossilSignature when a FOSSIL-mode open succeeds;
  // in UART mode it carries the interrupt line in (0 = the port's usual one).
  virtual void Open(int port, std::int16_t& statusOrIrq, int dataBits, int parity,
                    std::int32_t speed, int flowControl, bool fossil) = 0;
  virtual void Close() = 0;
  virtual void PurgeInput() = 0;
  virtual int CharWaiting() = 0;  // 1 when a received byte waits, else 0
  virtual int ReadChar() = 0;     // next byte 1..255, or 0 at once when none
  virtual int CarrierLost() = 0;  // nonzero when the carrier is gone
  // Sends may be gathered and leave together: at the latest at the next
  // Flush, which the door runs whenever it waits, and at Close.
  virtual void Send(std::string_view bytes) = 0;
  // Puts what is gathered on the line now (one write where the line takes
  // it); a line found gone raises the notification as a Send would. No
  // default: a link that wraps another and forgot it would hold the door's
  // output back until the end of the call.
  virtual void Flush() = 0;
  // Carrier-loss notification: while a handler is set, a Send that cannot
  // deliver or finds the carrier gone, and a CharWaiting that finds it gone,
  // call it. An empty handler switches the notification off.
  virtual void SetCarrierHandler(std::function<void()> handler) = 0;
  // Before the first Open: talk to the caller on this descriptor, which the
  // BBS left open for us, instead of the device or standard input/output that
  // Open would choose. False, with nothing changed, when fd is not an open
  // descriptor of that kind (telnet needs a socket).
  virtual bool Adopt(HandleKind kind, int fd) = 0;
  // Whether the carrier-loss notification is on.
  virtual bool CarrierHandlerSet() const = 0;
  // Before the first Open: a TCP socket (standard input/output or adopted)
  // is plain data both ways, with no telnet spoken on it.
  virtual void SetPlainSocket(bool) {}
  // Something that wakes a wait when the line drops, without waking it for
  // the caller's bytes; nullptr when the link has nothing to poll.
  virtual const WaitSource* HangupWatch() const { return nullptr; }
  // While on, the terminal's answer to a cursor-position request is read as
  // its bytes (ESC [ row ; col R); at any other time it is no key, so an
  // answer that comes late is never typed into a question.
  virtual void ListenForCursorReport(bool /*on*/) {}
  // Whether the caller's terminal shows UTF-8. While on, every byte sent
  // leaves as the UTF-8 of the glyph code page 437 shows for it (escape
  // sequences and the controls the door means as controls stay as they are;
  // telnet's own encoding comes after), and what the caller types in UTF-8
  // arrives as the code page 437 byte that shows it.
  virtual void SetCallerUtf8(bool /*on*/) {}
  virtual bool CallerUtf8() const { return false; }
};

// Listens for the terminal's cursor reports for as long as it lives, so
// that no way out of a check leaves the link listening.
class CursorReportListening {
 public:
  explicit CursorReportListening(Link& link) : link_(link) { link_.ListenForCursorReport(true); }
  ~CursorReportListening() { link_.ListenForCursorReport(false); }
  CursorReportListening(const CursorReportListening&) = delete;
  CursorReportListening& operator=(const CursorReportListening&) = delete;

 private:
  Link& link_;
};

// Local mode: no caller, nothing is sent, nothing arrives.
class NullLink : public Link {
 public:
  void Open(int, std::int16_t&, int, int, std::int32_t, int, bool) override {}
  void Close() override {}
  void PurgeInput() override {}
  int CharWaiting() override { return 0; }
  int ReadChar() override { return 0; }
  int CarrierLost() override { return 0; }
  void Send(std::string_view) override {}
  void Flush() override {}
  void SetCarrierHandler(std::function<void()>) override {}
  bool Adopt(HandleKind, int) override { return false; }
  bool CarrierHandlerSet() const override { return false; }
  bool InputPending() const override { return false; }
};

// A scripted caller.
class FakeLink final : public Link {
 public:
  explicit FakeLink(const Clock& clock) : clock_(clock) {}

  // Script: bytes that arrive now, or after the given delay from the time of
  // the previous scripted step (so steps form a timeline).
  void Type(std::string_view bytes);
  void TypeAfter(std::int64_t delayMs, std::string_view bytes);
  // The carrier drops now, or after this many further Sends.
  void DropCarrier() { carrierPresent_ = false; }
  // The carrier drops this many milliseconds from now, whatever the door is
  // doing then; the hang-up watch wakes a wait at that moment.
  void DropCarrierAfter(std::int64_t delayMs);
  void DropCarrierAfterSends(int sends) { dropAfterSends_ = sends; }
  // Answer an ESC [6n request with a cursor report (as an ANSI terminal
  // does), once the request has left in a write.
  void AnswerCursorRequests(bool on) {
    answerCursorRequests_ = on;
    terminal_.reset();
  }
  // A terminal on the line instead: it draws what reaches it and answers
  // each ESC [6n with where its cursor then is, one column for each byte
  // (code page 437) or for each character (UTF-8, where a control-range
  // byte sent raw shows nothing).
  enum class Shows { kCp437, kUtf8 };
  void AnswerCursorRequestsAs(Shows shows) {
    answerCursorRequests_ = true;
    terminal_.emplace();
    terminalShows_ = shows;
  }
  // What that terminal shows, as code page 437 cells.
  const ScreenCells& TerminalScreen() const { return *terminal_; }
  // The scripted bytes are what a terminal sends, read through the keys
  // layer the real links use (each step arriving at its own time); without
  // this they are the keys themselves.
  void ReadAsTerminal() { keys_.emplace(); }

  // What the door sent: each Send as one entry, and all of it joined.
  const std::vector<std::string>& Sends() const { return sends_; }
  std::string SentText() const;
  // The same bytes as they would leave a gathering link: one entry for
  // each Flush (or Close) that had something to send.
  const std::vector<std::string>& Writes() const { return writes_; }
  void ClearSent() {
    sends_.clear();
    writes_.clear();
    gathered_.clear();
  }
  int Opens() const { return opens_; }
  int Closes() const { return closes_; }
  bool IsOpen() const { return open_; }
  bool CarrierHandlerSet() const override { return static_cast<bool>(handler_); }

  // Behaviour for tests that open the link: the status the open reports.
  void SetOpenStatus(std::int16_t status) { openStatus_ = status; }
  // Descriptors Adopt accepts, as if the BBS had left them open, and what
  // was adopted (kind and descriptor), if anything.
  void OfferHandle(HandleKind kind, int fd) { offered_.push_back({kind, fd}); }
  bool Adopted() const { return adopted_; }
  void SetPlainSocket(bool on) override { plainSocket_ = on; }
  bool PlainSocket() const { return plainSocket_; }
  HandleKind AdoptedKind() const { return adoptedKind_; }
  int AdoptedFd() const { return adoptedFd_; }

  void Open(int port, std::int16_t& statusOrIrq, int dataBits, int parity,
            std::int32_t speed, int flowControl, bool fossil) override;
  void Close() override;
  void PurgeInput() override;
  int CharWaiting() override;
  int ReadChar() override;
  int CarrierLost() override;
  void Send(std::string_view bytes) override;
  void Flush() override;
  void SetCarrierHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  bool Adopt(HandleKind kind, int fd) override;
  const WaitSource* HangupWatch() const override { return &hangup_; }
  void ListenForCursorReport(bool on) override;
  void SetCallerUtf8(bool on) override;
  bool CallerUtf8() const override { return toCaller_.has_value(); }

  bool InputPending() const override;
  std::int64_t NextInputAtMs() const override;
  int RecheckAfterMs() const override;

  int lastPort = 0;
  bool lastFossil = false;
  int lastFlowControl = 0;

 private:
  struct Step {
    std::int64_t dueMs;
    std::string bytes;
  };
  void Release() const;  // move due steps into the receive buffer
  bool CarrierGone() const;

  struct Hangup final : WaitSource {
    explicit Hangup(const FakeLink& owner) : link(owner) {}
    bool HangupOnly() const override { return true; }
    bool InputPending() const override { return link.CarrierGone(); }
    std::int64_t NextInputAtMs() const override { return link.dropAtMs_; }
    const FakeLink& link;
  };

  const Clock& clock_;
  mutable std::deque<Step> script_;
  mutable std::string received_;
  std::int64_t lastStepMs_ = -1;
  std::vector<std::string> sends_;
  std::vector<std::string> writes_;
  std::string gathered_;
  std::function<void()> handler_;
  bool carrierPresent_ = true;
  std::int64_t dropAtMs_ = -1;
  Hangup hangup_{*this};
  int dropAfterSends_ = -1;
  bool answerCursorRequests_ = false;
  std::optional<ScreenCells> terminal_;
  Shows terminalShows_ = Shows::kCp437;
  std::optional<TerminalTranslator> toCaller_;
  mutable std::optional<CallerKeys> keys_;
  bool open_ = false;
  int opens_ = 0;
  int closes_ = 0;
  std::int16_t openStatus_ = kFossilSignature;
  std::vector<std::pair<HandleKind, int>> offered_;
  bool adopted_ = false;
  HandleKind adoptedKind_ = HandleKind::kSerial;
  int adoptedFd_ = -1;
  bool plainSocket_ = false;
};

}  // namespace zandor
