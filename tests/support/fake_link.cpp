#include "support/fake_link.hpp"

#include "platform/clock.hpp"

namespace zandor {

namespace {

// The cells a UTF-8 terminal fills for bytes: a character each, shown as the
// CP437 byte with that glyph ("?" where code page 437 has none, as for a
// broken character); of the bytes below 0x20 only those a terminal acts on
// do anything.
std::string CellsOfUtf8(std::string_view bytes) {
  std::string cells;
  while (!bytes.empty()) {
    const Utf8Character ch = DecodeUtf8Character(bytes);
    if (ch.length == 0) {
      cells += '?';
      break;
    }
    bytes.remove_prefix(ch.length);
    const char32_t cp = ch.cp;
    if (cp == Utf8Character::kNoCharacter) {
      cells += '?';
    } else if (cp < 0x20 || cp == 0x7F) {
      constexpr std::string_view kActedOn = "\x07\x08\x09\x0a\x0d\x1b";
      if (kActedOn.find(static_cast<char>(cp)) != std::string_view::npos) {
        cells += static_cast<char>(cp);
      }
    } else if (cp < 0x80) {
      cells += static_cast<char>(cp);
    } else {
      const int byte = Cp437OfGlyph(cp);
      cells += byte >= 0 ? static_cast<char>(byte) : '?';
    }
  }
  return cells;
}

}  // namespace

void FakeLink::Type(std::string_view bytes) { TypeAfter(0, bytes); }

void FakeLink::TypeAfter(std::int64_t delayMs, std::string_view bytes) {
  // Steps form a timeline: each is due its delay after the previous one, and
  // never before the moment it was scripted.
  const std::int64_t now = clock_.MonotonicMs();
  lastStepMs_ = (lastStepMs_ > now ? lastStepMs_ : now) + delayMs;
  script_.push_back(Step{lastStepMs_, std::string(bytes)});
}

void FakeLink::Release() const {
  const std::int64_t now = clock_.MonotonicMs();
  while (!script_.empty() && script_.front().dueMs <= now) {
    const Step& step = script_.front();
    if (keys_) {
      // The line was quiet up to this step's arrival.
      received_ += keys_->Idle(step.dueMs);
      received_ += keys_->Feed(step.bytes, step.dueMs);
    } else {
      received_ += step.bytes;
    }
    script_.pop_front();
  }
  if (keys_) received_ += keys_->Idle(now);
}

void FakeLink::ListenForCursorReport(bool on) {
  if (keys_) keys_->PassCursorReports(on);
}

void FakeLink::SetCallerUtf8(bool on) {
  if (on) {
    toCaller_.emplace(true, TerminalTranslator::Viewer::kCaller);
  } else {
    toCaller_.reset();
  }
  if (keys_) keys_->SetUtf8(on);
}

int FakeLink::RecheckAfterMs() const {
  return keys_ ? keys_->RecheckAfterMs(clock_.MonotonicMs()) : -1;
}

std::string FakeLink::SentText() const {
  std::string all;
  for (const auto& s : sends_) all += s;
  return all;
}

std::int16_t FakeLink::Open(const LinkOptions& options) {
  ++opens_;
  open_ = true;
  lastPort = options.port;
  lastFossil = options.fossil;
  lastFlowControl = options.flowControl;
  return options.fossil ? openStatus_ : std::int16_t{0};
}

void FakeLink::DropCarrierAfter(std::int64_t delayMs) {
  dropAtMs_ = clock_.MonotonicMs() + delayMs;
}

bool FakeLink::CarrierGone() const {
  return !carrierPresent_ || (dropAtMs_ >= 0 && clock_.MonotonicMs() >= dropAtMs_);
}

bool FakeLink::CarrierLost() { return CarrierGone(); }

bool FakeLink::Adopt(HandleKind kind, int fd) {
  for (const auto& [offeredKind, offeredFd] : offered_) {
    if (offeredKind == kind && offeredFd == fd) {
      adopted_ = true;
      adoptedKind_ = kind;
      adoptedFd_ = fd;
      return true;
    }
  }
  return false;
}

void FakeLink::Close() {
  Flush();
  ++closes_;
  open_ = false;
}

void FakeLink::PurgeInput() {
  Release();
  received_.clear();
}

bool FakeLink::CharWaiting() {
  if (CarrierGone() && handler_) handler_();
  Release();
  return !received_.empty();
}

int FakeLink::ReadChar() {
  Release();
  if (received_.empty()) return 0;
  const auto c = static_cast<unsigned char>(received_.front());
  received_.erase(0, 1);
  return c;
}

void FakeLink::Send(std::string_view bytes) {
  if (dropAfterSends_ == 0) carrierPresent_ = false;
  if (dropAfterSends_ > 0) --dropAfterSends_;
  if (CarrierGone()) {
    if (handler_) handler_();
    return;
  }
  sends_.push_back(toCaller_ ? toCaller_->Translate(bytes) : std::string(bytes));
  gathered_ += sends_.back();
}

void FakeLink::Flush() {
  if (gathered_.empty()) return;
  // A terminal answers only what has reached it.
  constexpr std::string_view kRequest = "\x1b[6n";
  std::string reports;
  if (terminal_) {
    std::string_view rest = gathered_;
    for (;;) {
      const auto at = rest.find(kRequest);
      const std::string_view drawn = rest.substr(0, at);
      terminal_->Feed(terminalShows_ == Shows::kUtf8 ? CellsOfUtf8(drawn) : std::string(drawn));
      if (at == std::string_view::npos) break;
      reports += "\x1b[" + std::to_string(terminal_->CursorRow()) + ";" +
                 std::to_string(terminal_->CursorCol()) + "R";
      rest.remove_prefix(at + kRequest.size());
    }
  } else if (answerCursorRequests_ && gathered_.find(kRequest) != std::string::npos) {
    reports = "\x1b[1;1R";
  }
  if (!reports.empty()) received_ += keys_ ? keys_->Feed(reports, clock_.MonotonicMs()) : reports;
  writes_.push_back(std::move(gathered_));
  gathered_.clear();
}

bool FakeLink::InputPending() const {
  Release();
  return !received_.empty();
}

std::int64_t FakeLink::NextInputAtMs() const {
  Release();
  return script_.empty() ? -1 : script_.front().dueMs;
}

}  // namespace zandor
