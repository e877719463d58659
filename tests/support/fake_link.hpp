// A scripted caller on a link: the caller's bytes arrive on a fake clock's
// timeline, and every Send is recorded.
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
#include "platform/link.hpp"
#include "platform/screen_cells.hpp"
#include "platform/wait_source.hpp"

namespace zandor {

class Clock;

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

  std::int16_t Open(const LinkOptions& options) override;
  void Close() override;
  void PurgeInput() override;
  bool CharWaiting() override;
  int ReadChar() override;
  bool CarrierLost() override;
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
