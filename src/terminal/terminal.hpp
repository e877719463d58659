// What the caller and the sysop see and type: colour output, the heartbeat
// and the line editor answers are typed in, prompts and screen files, the
// time watch and the sysop's status rows.
//
// One Terminal per call. It knows nothing of drop files or cards; when it has
// to end the door (carrier gone, time used up, the sysop's drop key) it calls
// the exit handler that the BBS layer installs, which does not return.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/link.hpp"
#include "record/caller_info.hpp"
#include "terminal/screen_geometry.hpp"

namespace zandor {

class ScriptRunner;
class Shell;
class StopSignals;
class Terminal;

// The machine the door runs on.
struct Platform {
  Clock& clock;
  Console& console;
  Link& link;
  const StopSignals* stopSignals = nullptr;
  // The sysop's shell key does nothing without one.
  Shell* shell = nullptr;
  // The month's reset script runs through it; without one none runs.
  ScriptRunner* scripts = nullptr;
};

inline constexpr char kEsc = '\x1b';
inline constexpr std::string_view kCrLf = "\r\n";

enum class LetterCase { kAsGiven, kUpper, kLower };

// How the door ends: with the goodbye lines, or silently (the caller is gone).
enum class ExitMode { kGoodbye, kSilent };

// How a piece of text looks and where it goes. Colours are the 16 text
// colours (0 black ... 15 bright white) on the 8 backgrounds.
struct TextStyle {
  int fg = 15;
  int bg = 0;
  bool blink = false;
  // A bell after the text, for the caller only.
  bool beep = false;
  // 0: the shared cursor's row or column.
  int row = 0;
  int col = 0;
  bool lineEnd = false;
  // Centred on the 80 columns, whatever col says (text too wide stays put).
  bool centre = false;
  LetterCase letterCase = LetterCase::kAsGiven;
  // Pairs of @ ^ | { } ~ ` colour the stretch between them; a * in front
  // makes it dark, a % makes it blink.
  bool codes = false;
};

// One answer from the caller: how long it may be, how long the caller has,
// how it is echoed, and the prompt in front of it (shown with inline codes).
struct AnswerStyle {
  // 0: no limit but the door's own bound on any answer.
  int maxLen = 0;
  // A key typed at maxLen is refused with a bell and Enter still ends the
  // answer; otherwise the answer is complete as soon as it reaches maxLen.
  bool beepWhenFull = false;
  // Seconds the caller has (a negative count is taken by its size); 0: no
  // limit.
  std::int32_t timeout = 0;
  // Keys not echoed leave the cursor where it is.
  bool echo = true;
  int echoFg = 10;
  int echoBg = 0;
  std::string_view prompt = {};
  int promptFg = 11;
  int promptBg = 0;
  // Where the prompt goes; 0: the shared cursor's row or column.
  int row = 0;
  int col = 0;
  // The Enter that ends the answer starts a new line; a pause's prompt is
  // wiped in place instead.
  bool lineEnd = true;
};

// The pause: keys up to Enter, none of them shown, the prompt wiped after.
inline constexpr AnswerStyle kPauseAnswer{
    .maxLen = 80, .beepWhenFull = true, .echo = false, .lineEnd = false};
// The page prompt of a long screen: one key, not shown.
inline constexpr AnswerStyle kPageAnswer{.maxLen = 1, .echo = false, .lineEnd = false};

// A question answered with Y or N in either case.
struct YesNoQuestion {
  AnswerStyle style;
  // What Enter alone means; without it Enter asks again.
  std::optional<bool> onEnter = std::nullopt;
  // Any key but Y and N means what Enter means, instead of asking again.
  bool otherKeysAsEnter = false;
  // The answer time running out asks again, instead of ending the question.
  bool askAgainAfterTimeOut = true;
};
enum class YesNo { kYes, kNo, kTimedOut };

enum class Outcome { kAnswered, kTimedOut };

// What a question got back. A question that timed out has no text.
struct Answer {
  std::string text;
  Outcome outcome = Outcome::kAnswered;
  bool TimedOut() const { return outcome == Outcome::kTimedOut; }
};

// ---- The heartbeat ----

// What the heartbeat found while the door waited for a key.
struct Event {
  enum class Kind { kCallerKey, kSysopKey, kTimeOut, kCarrierLost };
  Kind kind;
  // A caller's key is one byte; a sysop's key is the console's key text
  // (character 0 and a scan code for the extended keys).
  std::string key = {};
  // TimeOfDaySeconds when the key was read.
  std::int32_t at = 0;
  bool FromSysop() const { return kind == Kind::kSysopKey; }
  bool IsKey() const { return kind == Kind::kCallerKey || kind == Kind::kSysopKey; }
  // The first character of the key; 0 for none.
  int Char() const { return key.empty() ? 0 : static_cast<unsigned char>(key[0]); }
};

// The time a question allows, counted from when it was asked.
struct AnswerTime {
  std::int32_t start = 0;
  // Seconds; 0: no limit.
  std::int64_t limit = 0;
};

// Every pass while the door waits for a key: the time limits and the time
// watch, the status refresh on the half minute, the stop signals and the
// carrier, the caller's redraw key and the line end that belongs to the last
// answer, then a look at both keyboards. Keys from both sides found in one
// pass are queued in the order they were read; when the queue is empty and
// nothing came, the pass sleeps in poll() until a byte arrives or the next
// whole second.
class Heartbeat {
 public:
  explicit Heartbeat(Terminal& term) : term_(term) {}

  // A new answer is being typed: the next call runs a pass at once.
  void NewAnswer();
  // The next event. With an answer time, its end is an event too, looked at
  // after every pass once the keys it found are handed out.
  Event Next(AnswerTime* answerTime);
  // The caller's Enter read within a moment from now ends nothing: it goes
  // with the answer that was complete by its length.
  void KeepLineEnd();

 private:
  void Pass();
  bool TimedOut(AnswerTime& answerTime) const;

  Terminal& term_;
  std::deque<Event> queue_;
  bool afterPass_ = false;
  bool keysInPass_ = false;
  bool refreshed_ = false;
  // Monotonic time before which a caller's CR belongs to the last answer
  // (-1: none).
  std::int64_t lineEndBelongsUntilMs_ = -1;
};

// ---- The line editor ----

// One answer being typed: the prompt, the echo, backspace, word wrap and the
// length limit. It is fed keys and says when the answer is complete.
class LineEditor {
 public:
  // Shows the prompt; the answer starts after it.
  LineEditor(Terminal& term, const AnswerStyle& style);

  // A key from either side; true once the answer is complete (Enter, or its
  // length reached). Keys that are no characters are ignored.
  bool OnKey(const Event& key);
  // Ends the line if the answer asks for it and gives the whole answer.
  Answer Finish();

 private:
  std::size_t Length() const { return total_ + row_.size(); }
  void Erase();
  void Type(char typed);
  void WrapAtRightEdge();
  void RejoinLineAbove();

  Terminal& term_;
  AnswerStyle style_;
  // The row being typed; rows that word wrap has finished are in lines_. The
  // store grows as far as an answer does: a chat line or an unlimited answer
  // may run over many rows, and the door's bound on any answer limits it.
  std::string row_;
  std::vector<std::string> lines_;
  std::size_t total_ = 0;  // characters in lines_
  int startCol_ = 1;       // where the answer's first character goes
};

// What the sysop starts in the middle of a question (a chat, the pause after
// the shell) and what takes the keys until it is over. The question under
// it keeps its own state and goes on afterwards.
class Interlude {
 public:
  virtual ~Interlude() = default;
  // A key from either side, before the sysop-key dispatcher sees it; true
  // once the interlude is over.
  virtual bool OnKey(const Event& key) = 0;
  // After the dispatcher has seen a sysop's key; true once it is over.
  virtual bool AfterSysopKey(const Event& key) = 0;
  virtual bool Chatting() const { return false; }
};

struct AnsiFileStyle {
  bool clearFirst = false;
  bool pauseAtEnd = false;
};

struct SendFileStyle {
  // The caller (Q, X or a blank) or the sysop (any key) may cut it short.
  bool stoppable = true;
};

class Terminal {
 public:
  // Installs the sysop-key dispatcher, which keeps a pointer to this
  // terminal: a Terminal is neither copied nor moved.
  Terminal(Platform& platform, CallerInfo& caller);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Platform& platform() { return platform_; }
  CallerInfo& caller() { return caller_; }

  // ---- Colour text output ----
  void DisplayText(std::string_view text, const TextStyle& style = {});
  // The two parts of the colour prefix; the mono parts when colour is off.
  void ColourSequence(int fg, int bg, std::string& fgPart, std::string& bgPart) const;
  // The same from the colour table alone, for the sysop's own screen.
  static void ColourParts(int fg, int bg, std::string& fgPart, std::string& bgPart);
  // ESC + both parts: the 10-character colour prefix.
  std::string ColourPrefix(int fg, int bg) const;
  void NewLines(int n);
  // Clears both screens in ClearBackground(bg) and homes the cursor.
  void ClearScreen(int bg);
  // The background a clear uses: the bright and blinking forms of a colour
  // fold onto its dark form, and anything past them is black.
  static int ClearBackground(int bg);
  void ClrEol(int row, int col, int bg = 0);

  // ---- Caller input ----
  // Waits for the caller's answer. Sysop keys pressed meanwhile are acted on,
  // and a chat or shell they start runs to its end first.
  [[nodiscard]] Answer GetInput(const AnswerStyle& answer = {});
  static int KeyCode(std::string_view key);
  // Something the sysop started that takes the keys from now on, over the
  // question being asked.
  void BeginInterlude(std::unique_ptr<Interlude> interlude);
  bool ChatActive() const;

  // ---- Prompts and screen files ----
  // The pause's prompt on row 23; the cursor before it is given back for
  // EndPause.
  struct PauseMark {
    std::int16_t row;
    std::int16_t col;
  };
  PauseMark BeginPause();
  void EndPause(PauseMark mark);
  Answer PressEnter();
  // "E" stops the paging.
  Answer ContinueOrExit();
  // Asks until the answer is Y or N (or the time runs out, if that ends it).
  YesNo AskYesNo(const YesNoQuestion& question);
  void SendFile(std::string_view fileName, const SendFileStyle& style = {});
  // A text screen paged at 21 lines, or a positioned screen sent whole.
  void ShowAnsiFile(std::string_view fileName, const AnsiFileStyle& style = {});
  // "File not found!" with a bell, then a two-second wait.
  void ReportMissingFile();

  // ---- Time watch ----
  std::int32_t TimeOfDaySeconds() const;
  // Seconds from one TimeOfDaySeconds reading to a later one. A wait across
  // midnight is carried over; a clock put back (summer time ending) gives a
  // negative result, and the caller counts from the new time instead.
  static std::int32_t SecondsSince(std::int32_t since, std::int32_t now);
  void Delay(int seconds);
  // The length of Delay(seconds) in milliseconds.
  static std::int64_t DelayMs(int seconds);
  // A pause like Delay's of ms milliseconds, over as soon as a byte from the
  // caller waits; true then.
  bool WaitForCaller(std::int64_t ms);
  void CheckTime(std::int32_t& idleSince);
  [[noreturn]] void CarrierLost();

  // ---- Sysop status rows ----
  void StatusLine();
  // Rows 24 and 25 show the sysop's key help instead of the status.
  bool HelpLineShown() const { return helpLineShown_; }

  // ---- Waiting for the shared files ----
  // How this door waits while another node holds the directory lock (a
  // month's reset script can take a while): it goes on hearing the caller
  // hang up and the stop signals, and ends the door as any hang-up does;
  // after kLockNoticeMs the caller sees kLockNotice on row 23, wiped again
  // once the lock is taken. Once the door is ending, it only waits: the
  // door's end may save under the lock.
  files::LockWaiter& lockWaiter() { return lockWaiter_; }
  static constexpr std::int64_t kLockNoticeMs = 1000;
  static constexpr std::string_view kLockNotice = "Please wait, the game files are busy...";

  // ---- The caller's screen ----
  // Every byte sent to the caller, as the caller's terminal shows it.
  const ScreenCells& CallerScreen() const { return callerScreen_; }
  // Makes rows 1 to 23 of the caller's screen show saved again, colours and
  // cursor included; the rows below are cleared. Without ANSI there is no way
  // to place text: the rows down to saved's cursor are sent as text.
  void RepaintCaller(const ScreenCells& saved);
  // Rows 1 to 23 of the local screen from saved, when the local screen is on;
  // the local cursor goes to the shared cursor.
  void RepaintLocal(const ScreenCells& saved);

  // The door's end, installed by the BBS layer. Never returns.
  std::function<void(ExitMode mode)> exitHandler;
  [[noreturn]] void EndDoor(ExitMode mode);
  // Every local key goes here (the sysop-key dispatcher).
  std::function<void(int keyCode)> sysopKeyHandler;

  // Shared output cursor, rows 1..23 and columns 1..80.
  std::int16_t cursorRow = 1;
  std::int16_t cursorCol = 1;

 private:
  friend class Heartbeat;
  friend class LineEditor;
  friend class SysopConsole;

  void SendToCaller(std::string_view bytes);
  void LocalWrite(std::string_view bytes);
  void EraseCell();
  // A key for the interlude on top, and a sysop's key for the dispatcher
  // after it.
  void ToInterlude(const Event& key);
  bool Pause(std::int64_t ms, bool untilCallerTypes);
  std::string DrawStatusRows(const LocalTime& now) const;

  class LockWait final : public files::LockWaiter {
   public:
    explicit LockWait(Terminal& term) : term_(term) {}
    bool Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) override;
    [[noreturn]] void GaveUp() override;
    void Taken() override;

   private:
    Terminal& term_;
    std::int64_t sinceMs_ = 0;
    bool shown_ = false;
    std::int16_t row_ = 1;  // the cursor before the notice
    std::int16_t col_ = 1;
  };
  // The caller has gone or a stop signal came.
  bool Gone() const;
  // Shows text without the carrier-loss notification: a hang-up it meets is
  // left for the next look at the line, so that the door never ends while
  // it holds or claims the shared lock.
  void ShowQuietly(std::string_view text, int fg, int row, int col);

  Platform& platform_;
  CallerInfo& caller_;
  LockWait lockWaiter_{*this};
  bool ending_ = false;

  ScreenCells callerScreen_;
  Heartbeat heartbeat_{*this};
  // What the sysop started over the question, the latest last.
  std::vector<std::unique_ptr<Interlude>> interludes_;
  bool helpLineShown_ = false;
  // The last answer ran out of time: a question asked again goes on
  // counting the caller's idle time instead of starting it afresh.
  bool lastAnswerTimedOut_ = false;
};

}  // namespace zandor
