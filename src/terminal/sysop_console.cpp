// The sysop-key dispatcher and the shell, chat and display switch it starts.
#include "terminal/sysop_console.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell.hpp"
#include "record/number_text.hpp"

namespace zandor {
namespace {

// The KeyCode of character 0 followed by a scan code.
constexpr int Extended(int scanCode) { return scanCode * 256; }

// Security levels are the BBS's own 32-bit numbers and go back to it.
std::int32_t Saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Hands the local terminal to another program and takes it back on every
// way out.
class SuspendedConsole {
 public:
  explicit SuspendedConsole(Console& console) : console_(console) { console_.Suspend(); }
  ~SuspendedConsole() { console_.Resume(); }
  SuspendedConsole(const SuspendedConsole&) = delete;
  SuspendedConsole& operator=(const SuspendedConsole&) = delete;

 private:
  Console& console_;
};

}  // namespace

const SysopConsole::Key SysopConsole::kKeys[] = {
    {Extended(keys::kUp), &SysopConsole::MoreTime},
    {Extended(keys::kDown), &SysopConsole::LessTime},
    {Extended(keys::kLeft), &SysopConsole::LevelDown},
    {Extended(keys::kRight), &SysopConsole::LevelUp},
    {Extended(keys::kHome), &SysopConsole::HelpLine},
    {Extended(keys::kF3), &SysopConsole::TogglePrinter},
    {Extended(keys::kF4), &SysopConsole::TogglePageBell},
    {Extended(keys::kF5), &SysopConsole::DosShell},
    {Extended(keys::kF6), &SysopConsole::RedrawScreens},
    {0x12, &SysopConsole::RedrawScreens},  // Ctrl-R, the caller's redraw key
    {Extended(keys::kF7), &SysopConsole::ToggleCallerAlarm},
    {Extended(keys::kF8), &SysopConsole::DropCaller},
    {Extended(keys::kF9), &SysopConsole::SwitchLocalDisplay},
    {Extended(keys::kF10), &SysopConsole::StartChat},
    {Extended(keys::kAltX), &SysopConsole::ToggleSysopX},
    {Extended(keys::kAltN), &SysopConsole::ToggleSysopN},
    {Extended(keys::kCtrlRight), &SysopConsole::ShowAuthorCredit},
};

void SysopConsole::OnKey(int keyCode) {
  // Esc needs nothing here: a chat looks for it itself.
  for (const Key& key : kKeys) {
    if (key.code == keyCode) {
      (this->*key.action)();
      return;
    }
  }
}

// ---- time, level and flags ----

void SysopConsole::AdjustTime(int byMinutes) {
  CallerInfo& c = term_.caller();
  c.timeAdjust = Saturate16(c.timeAdjust + byMinutes);
  term_.StatusLine();
}

void SysopConsole::AdjustLevel(int by) {
  CallerInfo& c = term_.caller();
  c.securityLevel = Saturate32(std::int64_t{c.securityLevel} + by);
  term_.StatusLine();
}

void SysopConsole::ToggleMark(bool& flag) {
  flag = !flag;
  term_.helpLineShown_ = false;
  HelpLine();
}

void SysopConsole::ToggleSysopFlag(char mark) {
  CallerInfo& c = term_.caller();
  // Only the PCBoard drop files carry the flag back to the BBS.
  if (c.dropFileType != 1 && c.dropFileType != 2) return;
  const bool set = !c.sysopFlag.empty() && c.sysopFlag[0] == mark;
  c.sysopFlag = set ? " " : std::string(1, mark);
  if (c.localDisplay) term_.StatusLine();
}

void SysopConsole::DropCaller() { term_.EndDoor(ExitMode::kGoodbye); }

void SysopConsole::ShowAuthorCredit() {
  const CallerInfo& c = term_.caller();
  if (!c.localDisplay) return;  // a switched-off local screen stays blank
  Console& console = term_.platform().console;
  console.MoveCursor(1, 1);
  console.Write(c.authorCredit);
  console.MoveCursor(term_.cursorRow, term_.cursorCol);
}

// ---- saving and repainting the screen ----

ScreenCells SysopConsole::SaveScreen() const { return term_.CallerScreen(); }

void SysopConsole::RestoreScreen(const ScreenCells& saved) {
  term_.cursorRow = static_cast<std::int16_t>(std::clamp(saved.CursorRow(), 1, kOutputRows));
  term_.cursorCol = static_cast<std::int16_t>(std::clamp(saved.CursorCol(), 1, kScreenCols));
  term_.RepaintLocal(saved);
  term_.RepaintCaller(saved);
}

void SysopConsole::RedrawScreens() {
  const ScreenCells kept = term_.CallerScreen();
  term_.RepaintLocal(kept);
  term_.RepaintCaller(kept);
  if (term_.helpLineShown_) {
    term_.helpLineShown_ = false;
    HelpLine();
  } else {
    term_.StatusLine();
  }
}

SysopConsole::Interrupted SysopConsole::SaveInterrupted() const {
  return {SaveScreen(), term_.cursorRow, term_.cursorCol};
}

void SysopConsole::Resume(const Interrupted& saved) {
  RestoreScreen(saved.screen);
  term_.cursorRow = saved.cursorRow;
  term_.cursorCol = saved.cursorCol;
  term_.DisplayText("");  // both screens' cursors to the shared cursor
}

namespace {

int MinuteOf(const LocalTime& t) { return t.hour * 60 + t.minute; }

// A chat (lines from both sides until the sysop's Esc) or none, then the
// pause, then the interrupted screen back.
class SysopBreak final : public Interlude {
 public:
  // A break that starts at its pause: the shell has run already.
  SysopBreak(Terminal& term, SysopConsole::Interrupted saved)
      : term_(term), saved_(std::move(saved)) {
    BeginPause();
  }
  // A chat, with the local display as it was before.
  SysopBreak(Terminal& term, SysopConsole::Interrupted saved, LocalTime start, bool displayWas)
      : term_(term),
        saved_(std::move(saved)),
        chatting_(true),
        start_(start),
        displayWas_(displayWas) {
    BeginChatLine();
  }

  bool OnKey(const Event& key) override {
    if (!editor_->OnKey(key)) return false;
    editor_->Finish();
    if (chatting_) {
      BeginChatLine();
      return false;
    }
    term_.EndPause(mark_);
    SysopConsole(term_).Resume(saved_);
    return true;
  }

  bool AfterSysopKey(const Event& key) override {
    if (chatting_ && key.Char() == kEsc) EndChat();
    return false;
  }

  bool Chatting() const override { return chatting_; }

 private:
  // Each line of the chat or the pause is an answer of its own: the idle
  // count starts again with it.
  void NewAnswer(const AnswerStyle& style) {
    term_.caller().idleSince = term_.TimeOfDaySeconds();
    editor_.emplace(term_, style);
  }

  void BeginChatLine() {
    term_.platform().console.MoveCursor(term_.cursorRow, term_.cursorCol);
    NewAnswer({});
  }

  void BeginPause() {
    mark_ = term_.BeginPause();
    NewAnswer(kPauseAnswer);
  }

  void EndChat() {
    CallerInfo& c = term_.caller();
    Console& console = term_.platform().console;
    console.MoveCursor(term_.cursorRow, term_.cursorCol);
    term_.NewLines(2);
    const LocalTime end = term_.platform().clock.Now();
    term_.DisplayText("Sysop CHAT ended at " + HoursMinutesText(end), {.lineEnd = true});
    int minutes = MinuteOf(end) - MinuteOf(start_);
    if (minutes < 0) minutes += 1440;
    // The caller gets the chat's time back.
    c.timeAdjust = Saturate16(c.timeAdjust - minutes);
    term_.StatusLine();

    chatting_ = false;
    c.localDisplay = displayWas_;
    if (!c.localDisplay) {
      console.SetColour(7, 0);
      console.SetWindow(1, kScreenRows);
      console.ClearWindow();
    }
    BeginPause();
  }

  Terminal& term_;
  SysopConsole::Interrupted saved_;
  bool chatting_ = false;
  LocalTime start_{};
  bool displayWas_ = false;
  Terminal::PauseMark mark_{1, 1};
  std::optional<LineEditor> editor_;
};

}  // namespace

// ---- shell ----

void SysopConsole::DosShell() {
  Shell* shell = term_.platform().shell;
  if (shell == nullptr) return;
  Console& console = term_.platform().console;
  Interrupted saved = SaveInterrupted();

  term_.NewLines(1);
  term_.DisplayText("Sysop has exited to DOS ...", {.fg = 12, .lineEnd = true});
  term_.NewLines(1);

  // The caller reads the message while the sysop is away.
  term_.platform().link.Flush();
  console.SetWindow(1, kScreenRows);
  console.ClearWindow();
  {
    const SuspendedConsole suspended(console);
    shell->RunInteractive();
  }
  console.SetWindow(1, kScreenRows);
  console.ClearWindow();

  term_.caller().idleSince = term_.TimeOfDaySeconds();
  term_.ClearScreen(0);
  term_.NewLines(2);
  term_.DisplayText("I'm back. Thanks for waiting!", {.fg = 11, .lineEnd = true, .centre = true});
  term_.BeginInterlude(std::make_unique<SysopBreak>(term_, std::move(saved)));
}

// ---- chat ----

void SysopConsole::StartChat() {
  if (!term_.ChatActive()) Chat();
}

void SysopConsole::Chat() {
  CallerInfo& c = term_.caller();
  const bool displayWas = c.localDisplay;
  c.localDisplay = true;
  Interrupted saved = SaveInterrupted();

  term_.ClearScreen(0);
  const LocalTime start = term_.platform().clock.Now();
  term_.DisplayText("Sysop CHAT active at " + HoursMinutesText(start), {.lineEnd = true});
  term_.cursorRow = 3;
  term_.cursorCol = 1;
  term_.BeginInterlude(std::make_unique<SysopBreak>(term_, std::move(saved), start, displayWas));
}

// ---- local display ----

void SysopConsole::SwitchLocalDisplay() {
  CallerInfo& c = term_.caller();
  Console& console = term_.platform().console;
  console.SetWindow(1, kScreenRows);
  if (!c.localDisplay) {
    c.localDisplay = true;
    console.SetColour(0, 7);
    const std::string blanks(kScreenCols, ' ');
    console.MoveCursor(kStatusRow, 1);
    console.Write(blanks);
    console.MoveCursor(kKeysRow, 1);
    console.Write(blanks);
    console.SetColour(7, 0);
    console.SetWindow(1, kOutputRows);
    console.MoveCursor(1, 1);
    console.ShowCursor(true);
    // What the caller sees now, not the blank rows the display was left with.
    term_.RepaintLocal(term_.CallerScreen());
    term_.StatusLine();
  } else {
    c.localDisplay = false;
    console.SetColour(7, 0);
    console.MoveCursor(1, 1);
    console.ShowCursor(false);
    console.ClearWindow();
  }
}

}  // namespace zandor
