// The link to the caller: sixteen operations. Eight are the serial kit's
// (open, close, purge input, character waiting, read, carrier lost, send, the
// carrier-loss notification); eight more are what a line on Linux needs
// (flush, whether the notification is on, adopting the BBS's descriptor, a
// plain socket, the hang-up watch, cursor reports, UTF-8 on and its query).
//
// Real links (serial device, the BBS's standard input/output, telnet) sit
// behind the same interface; local mode uses the null link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/wait_source.hpp"

namespace zandor {

inline constexpr std::int16_t kFossilSignature = 6484;  // 0x1954

// How a line is opened. The defaults are what every open of the door asks:
// the line as the BBS left it, with both kinds of flow control.
struct LinkOptions {
  int port = 1;  // 1 = COM1
  // Through the FOSSIL driver (here: the connection the BBS handed over);
  // false drives the port itself.
  bool fossil = true;
  std::int16_t irq = 0;  // without FOSSIL: the interrupt line, 0 = the port's usual one
  int dataBits = 0;      // 0 keeps the line's settings, as do parity and speed 0
  int parity = 0;
  std::int32_t speed = 0;
  int flowControl = 3;  // RTS/CTS and XON/XOFF
};

// What a descriptor handed over by the BBS (named in its drop file) carries.
enum class HandleKind { kSerial, kTelnet };

// No operation has a default: a link that wraps another and forgot one
// would quietly drop it (a Flush forgotten holds the door's output back until
// the end of the call, a SetCallerUtf8 forgotten sends code page 437 to a
// UTF-8 terminal).
class Link : public WaitSource {
 public:
  // Returns the driver's status: kFossilSignature when a FOSSIL open found
  // its line, 0 otherwise (and always 0 without FOSSIL).
  virtual std::int16_t Open(const LinkOptions& options) = 0;
  virtual void Close() = 0;
  virtual void PurgeInput() = 0;
  virtual bool CharWaiting() = 0;  // whether a received byte waits
  virtual int ReadChar() = 0;      // next byte 1..255, or 0 at once when none
  virtual bool CarrierLost() = 0;  // whether the carrier is gone (false while closed)
  // Sends may be gathered and leave together: at the latest at the next
  // Flush, which the door runs whenever it waits, and at Close.
  virtual void Send(std::string_view bytes) = 0;
  // Puts what is gathered on the line now (one write where the line takes
  // it); a line found gone raises the notification as a Send would.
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
  virtual void SetPlainSocket(bool on) = 0;
  // Something that wakes a wait when the line drops, without waking it for
  // the caller's bytes; nullptr when the link has nothing to poll.
  virtual const WaitSource* HangupWatch() const = 0;
  // While on, the terminal's answer to a cursor-position request is read as
  // its bytes (ESC [ row ; col R); at any other time it is no key, so an
  // answer that comes late is never typed into a question.
  virtual void ListenForCursorReport(bool on) = 0;
  // Whether the caller's terminal shows UTF-8. While on, every byte sent
  // leaves as the UTF-8 of the glyph code page 437 shows for it (escape
  // sequences and the controls the door means as controls stay as they are;
  // telnet's own encoding comes after), and what the caller types in UTF-8
  // arrives as the code page 437 byte that shows it.
  virtual void SetCallerUtf8(bool on) = 0;
  virtual bool CallerUtf8() const = 0;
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
  std::int16_t Open(const LinkOptions&) override { return 0; }
  void Close() override {}
  void PurgeInput() override {}
  bool CharWaiting() override { return false; }
  int ReadChar() override { return 0; }
  bool CarrierLost() override { return false; }
  void Send(std::string_view) override {}
  void Flush() override {}
  void SetCarrierHandler(std::function<void()>) override {}
  bool Adopt(HandleKind, int) override { return false; }
  bool CarrierHandlerSet() const override { return false; }
  bool InputPending() const override { return false; }
  void SetPlainSocket(bool) override {}
  const WaitSource* HangupWatch() const override { return nullptr; }
  void ListenForCursorReport(bool) override {}
  void SetCallerUtf8(bool) override {}
  bool CallerUtf8() const override { return false; }
};

}  // namespace zandor
