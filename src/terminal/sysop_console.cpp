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
#include "terminal/input.hpp"
#include "terminal/line_editor.hpp"
#include "terminal/output.hpp"
#include "terminal/prompts.hpp"
#include "terminal/redraw.hpp"
#include "terminal/screen_geometry.hpp"
#include "terminal/status_rows.hpp"
#include "terminal/time_watch.hpp"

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
    {Extended(keys::kHome), &SysopConsole::ToggleHelp},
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
  caller_.timeAdjust = Saturate16(caller_.timeAdjust + byMinutes);
  statusRows_.StatusLine();
}

void SysopConsole::AdjustLevel(int by) {
  caller_.securityLevel = Saturate32(std::int64_t{caller_.securityLevel} + by);
  statusRows_.StatusLine();
}

void SysopConsole::ToggleHelp() { statusRows_.HelpLine(); }

void SysopConsole::ToggleMark(bool& flag) {
  flag = !flag;
  statusRows_.ShowHelpLine();
}

void SysopConsole::ToggleSysopFlag(char mark) {
  CallerInfo& c = caller_;
  // Only the PCBoard drop files carry the flag back to the BBS.
  if (c.dropFileType != 1 && c.dropFileType != 2) return;
  const bool set = !c.sysopFlag.empty() && c.sysopFlag[0] == mark;
  c.sysopFlag = set ? " " : std::string(1, mark);
  if (c.localDisplay) statusRows_.StatusLine();
}

void SysopConsole::DropCaller() { timeWatch_.EndDoor(ExitMode::kGoodbye); }

void SysopConsole::ShowAuthorCredit() {
  if (!caller_.localDisplay) return;  // a switched-off local screen stays blank
  Console& console = platform_.console;
  console.MoveCursor(1, 1);
  console.Write(caller_.authorCredit);
  console.MoveCursor(output_.cursor().row, output_.cursor().col);
}

// ---- saving and repainting the screen ----

ScreenCells SysopConsole::SaveScreen() const { return output_.CallerScreen(); }

void SysopConsole::RestoreScreen(const ScreenCells& saved) {
  Cursor& cursor = output_.cursor();
  cursor.row = static_cast<std::int16_t>(std::clamp(saved.CursorRow(), 1, kOutputRows));
  cursor.col = static_cast<std::int16_t>(std::clamp(saved.CursorCol(), 1, kScreenCols));
  redraw_.RepaintLocal(saved);
  redraw_.RepaintCaller(saved);
}

void SysopConsole::RedrawScreens() {
  const ScreenCells kept = output_.CallerScreen();
  redraw_.RepaintLocal(kept);
  redraw_.RepaintCaller(kept);
  if (statusRows_.HelpLineShown()) {
    statusRows_.ShowHelpLine();
  } else {
    statusRows_.StatusLine();
  }
}

SysopConsole::Interrupted SysopConsole::SaveInterrupted() const {
  return {SaveScreen(), output_.cursor().row, output_.cursor().col};
}

void SysopConsole::Resume(const Interrupted& saved) {
  RestoreScreen(saved.screen);
  output_.cursor() = {saved.cursorRow, saved.cursorCol};
  output_.DisplayText("");  // both screens' cursors to the shared cursor
}

namespace {

int MinuteOf(const LocalTime& t) { return t.hour * 60 + t.minute; }

}  // namespace

// A chat (lines from both sides until the sysop's Esc) or none, then the
// pause, then the interrupted screen back.
class SysopConsole::Break final : public Interlude {
 public:
  // A break that starts at its pause: the shell has run already.
  Break(SysopConsole& sysop, Interrupted saved) : sysop_(sysop), saved_(std::move(saved)) {
    BeginPause();
  }
  // A chat, with the local display as it was before.
  Break(SysopConsole& sysop, Interrupted saved, LocalTime start, bool displayWas)
      : sysop_(sysop),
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
    sysop_.prompts_.EndPause(mark_);
    sysop_.Resume(saved_);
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
    sysop_.caller_.idleSince = sysop_.timeWatch_.TimeOfDaySeconds();
    editor_.emplace(sysop_.output_, sysop_.heartbeat_, sysop_.caller_, style);
  }

  void BeginChatLine() {
    const Cursor& cursor = sysop_.output_.cursor();
    sysop_.platform_.console.MoveCursor(cursor.row, cursor.col);
    NewAnswer({});
  }

  void BeginPause() {
    mark_ = sysop_.prompts_.BeginPause();
    NewAnswer(kPauseAnswer);
  }

  void EndChat() {
    CallerInfo& c = sysop_.caller_;
    Output& output = sysop_.output_;
    Console& console = sysop_.platform_.console;
    console.MoveCursor(output.cursor().row, output.cursor().col);
    output.NewLines(2);
    const LocalTime end = sysop_.platform_.clock.Now();
    output.DisplayText("Sysop CHAT ended at " + HoursMinutesText(end), {.lineEnd = true});
    int minutes = MinuteOf(end) - MinuteOf(start_);
    if (minutes < 0) minutes += 1440;
    // The caller gets the chat's time back.
    c.timeAdjust = Saturate16(c.timeAdjust - minutes);
    sysop_.statusRows_.StatusLine();

    chatting_ = false;
    c.localDisplay = displayWas_;
    if (!c.localDisplay) {
      console.SetColour(7, 0);
      console.SetWindow(1, kScreenRows);
      console.ClearWindow();
    }
    BeginPause();
  }

  SysopConsole& sysop_;
  Interrupted saved_;
  bool chatting_ = false;
  LocalTime start_{};
  bool displayWas_ = false;
  Prompts::PauseMark mark_{1, 1};
  std::optional<LineEditor> editor_;
};

// ---- shell ----

void SysopConsole::DosShell() {
  Shell* shell = platform_.shell;
  if (shell == nullptr) return;
  Console& console = platform_.console;
  Interrupted saved = SaveInterrupted();

  output_.NewLines(1);
  output_.DisplayText("Sysop has exited to DOS ...", {.fg = 12, .lineEnd = true});
  output_.NewLines(1);

  // The caller reads the message while the sysop is away.
  platform_.link.Flush();
  console.SetWindow(1, kScreenRows);
  console.ClearWindow();
  {
    const SuspendedConsole suspended(console);
    shell->RunInteractive();
  }
  console.SetWindow(1, kScreenRows);
  console.ClearWindow();

  caller_.idleSince = timeWatch_.TimeOfDaySeconds();
  output_.ClearScreen(0);
  output_.NewLines(2);
  output_.DisplayText("I'm back. Thanks for waiting!", {.fg = 11, .lineEnd = true, .centre = true});
  input_.BeginInterlude(std::make_unique<Break>(*this, std::move(saved)));
}

// ---- chat ----

void SysopConsole::StartChat() {
  if (!input_.ChatActive()) Chat();
}

void SysopConsole::Chat() {
  CallerInfo& c = caller_;
  const bool displayWas = c.localDisplay;
  c.localDisplay = true;
  Interrupted saved = SaveInterrupted();

  output_.ClearScreen(0);
  const LocalTime start = platform_.clock.Now();
  output_.DisplayText("Sysop CHAT active at " + HoursMinutesText(start), {.lineEnd = true});
  output_.cursor() = {3, 1};
  input_.BeginInterlude(std::make_unique<Break>(*this, std::move(saved), start, displayWas));
}

// ---- local display ----

void SysopConsole::SwitchLocalDisplay() {
  CallerInfo& c = caller_;
  Console& console = platform_.console;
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
    redraw_.RepaintLocal(output_.CallerScreen());
    statusRows_.StatusLine();
  } else {
    c.localDisplay = false;
    console.SetColour(7, 0);
    console.MoveCursor(1, 1);
    console.ShowCursor(false);
    console.ClearWindow();
  }
}

}  // namespace zandor
