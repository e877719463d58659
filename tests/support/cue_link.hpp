// A scripted caller whose call takes a turn the moment the door has sent a
// given text: the line drops, a signal arrives, the sysop presses a key.
// Everything else is the fake link it wraps.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "support/fake_link.hpp"

namespace zandor::support {

class CueLink final : public Link {
 public:
  explicit CueLink(FakeLink& inner) : inner_(inner) {}

  // After the occurrence-th Send that holds marker has gone out, action runs
  // once.
  void At(std::string marker, int occurrence, std::function<void()> action) {
    marker_ = std::move(marker);
    left_ = occurrence;
    action_ = std::move(action);
  }
  bool Fired() const { return fired_; }

  void Send(std::string_view bytes) override {
    inner_.Send(bytes);
    if (!action_ || bytes.find(marker_) == std::string_view::npos || --left_ > 0) return;
    fired_ = true;
    std::function<void()> action = std::move(action_);
    action_ = nullptr;
    action();
  }

  std::int16_t Open(const LinkOptions& options) override { return inner_.Open(options); }
  void Close() override { inner_.Close(); }
  void Flush() override { inner_.Flush(); }
  void SetPlainSocket(bool on) override { inner_.SetPlainSocket(on); }
  void ListenForCursorReport(bool on) override { inner_.ListenForCursorReport(on); }
  void SetCallerUtf8(bool on) override { inner_.SetCallerUtf8(on); }
  bool CallerUtf8() const override { return inner_.CallerUtf8(); }
  int RecheckAfterMs() const override { return inner_.RecheckAfterMs(); }
  void PurgeInput() override { inner_.PurgeInput(); }
  bool CharWaiting() override { return inner_.CharWaiting(); }
  int ReadChar() override { return inner_.ReadChar(); }
  bool CarrierLost() override { return inner_.CarrierLost(); }
  void SetCarrierHandler(std::function<void()> handler) override {
    inner_.SetCarrierHandler(std::move(handler));
  }
  bool Adopt(HandleKind kind, int fd) override { return inner_.Adopt(kind, fd); }
  bool CarrierHandlerSet() const override { return inner_.CarrierHandlerSet(); }
  const WaitSource* HangupWatch() const override { return inner_.HangupWatch(); }
  bool InputPending() const override { return inner_.InputPending(); }
  std::int64_t NextInputAtMs() const override { return inner_.NextInputAtMs(); }

 private:
  FakeLink& inner_;
  std::string marker_;
  int left_ = 0;
  std::function<void()> action_;
  bool fired_ = false;
};

}  // namespace zandor::support
