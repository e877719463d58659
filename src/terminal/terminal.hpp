// What the caller and the sysop see and type: colour output, the input loop,
// prompts and screen files, the time watch and the sysop's status rows.
//
// One Terminal per call. It knows nothing of drop files or cards; when it has
// to end the door (carrier gone, time used up, the sysop's drop key) it calls
// the exit handler that the BBS layer installs, which does not return.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
  // Seconds the caller has ("-1" is the answer after them; a negative
  // count is taken by its size); 0: no limit.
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
  // The answer goes to inputAnswer.
  void GetInput(const AnswerStyle& answer = {});
  static int KeyCode(std::string_view key);

  // ---- Prompts and screen files ----
  void PressEnter();
  void ContinueOrExit();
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
  // The answer of the last GetInput; "-1" after its time ran out.
  std::string inputAnswer;
  std::int16_t keyCode = 0;
  bool skipLineEnd = false;
  bool chatActive = false;
  bool helpLineShown = false;

 private:
  void SendToCaller(std::string_view bytes);
  void LocalWrite(std::string_view bytes);
  // Waits until the caller or the sysop may have typed, or ms have passed.
  void WaitForKeys(std::int64_t ms);
  void EraseCell();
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
  // The last answer ran out of time: a question asked again goes on
  // counting the caller's idle time instead of starting it afresh.
  bool lastAnswerTimedOut_ = false;
  // The last answer was complete by its length: the caller's Enter typed
  // after it, read before this monotonic time, belongs to it (-1: none).
  std::int64_t lineEndBelongsUntilMs_ = -1;
};

}  // namespace zandor
