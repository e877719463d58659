#include "platform/console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "platform/clock.hpp"
#include "platform/stop_signals.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_console.hpp"

namespace zandor {
namespace {

// A headless console that also keeps what it would draw on a terminal.
class RecordingConsole final : public HeadlessConsole {
 public:
  std::string TakeEmitted() { return std::exchange(emitted_, {}); }

 protected:
  void Emit(std::string_view bytes) override { emitted_.append(bytes); }

 private:
  std::string emitted_;
};

std::string RowStart(const ScreenCells& cells, int row, int length) {
  return cells.Text(row, 1, length);
}

TEST(HeadlessConsoleTest, OperationsAreTheAnsiBytesTheTerminalGets) {
  RecordingConsole c;
  c.MoveCursor(10, 5);
  EXPECT_EQ(c.TakeEmitted(), "\x1b[10;5H");
  c.SetColour(31, 4);  // blinking bright white on red
  EXPECT_EQ(c.TakeEmitted(), "\x1b[0;1;5;37;41m");
  c.SetColour(1, 6);  // blue on brown
  EXPECT_EQ(c.TakeEmitted(), "\x1b[0;34;43m");
  c.ShowCursor(false);
  EXPECT_EQ(c.TakeEmitted(), "\x1b[?25l");
  EXPECT_FALSE(c.Cells().CursorVisible());
  c.LineEnd();
  EXPECT_EQ(c.TakeEmitted(), "\r\n");
  c.Write("A\x03");
  EXPECT_EQ(c.TakeEmitted(), "A\x03");
}

TEST(HeadlessConsoleTest, SetWindowKeepsTheCursorWhereItWas) {
  RecordingConsole c;
  c.MoveCursor(10, 5);
  c.TakeEmitted();
  c.SetWindow(1, 23);
  EXPECT_EQ(c.TakeEmitted(), "\x1b[1;23r\x1b[10;5H");
  EXPECT_EQ(c.Cells().CursorRow(), 10);
  EXPECT_EQ(c.Cells().CursorCol(), 5);
  EXPECT_EQ(c.Cells().ScrollTop(), 1);
  EXPECT_EQ(c.Cells().ScrollBottom(), 23);
}

TEST(HeadlessConsoleTest, LineEndOnTheWindowBottomScrollsOnlyTheWindow) {
  HeadlessConsole c;
  c.MoveCursor(1, 1);
  c.Write("first");
  c.MoveCursor(2, 1);
  c.Write("second");
  c.MoveCursor(24, 1);
  c.Write("status line");
  c.MoveCursor(25, 1);
  c.Write("help line");
  c.SetWindow(1, 23);
  c.MoveCursor(23, 1);
  c.Write("bottom");
  c.LineEnd();

  const ScreenCells& s = c.Cells();
  EXPECT_EQ(RowStart(s, 1, 6), "second");
  EXPECT_EQ(RowStart(s, 22, 6), "bottom");
  EXPECT_EQ(s.RowText(23), std::string(80, ' '));
  EXPECT_EQ(RowStart(s, 24, 11), "status line");
  EXPECT_EQ(RowStart(s, 25, 9), "help line");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(HeadlessConsoleTest, ClearWindowBlanksOnlyTheWindowInTheCurrentColour) {
  HeadlessConsole c;
  for (int row = 2; row <= 6; ++row) {
    c.MoveCursor(row, 1);
    c.Write("xxxx");
  }
  c.SetWindow(3, 5);
  c.SetColour(14, 1);
  c.ClearWindow();

  const ScreenCells& s = c.Cells();
  EXPECT_EQ(RowStart(s, 2, 4), "xxxx");
  EXPECT_EQ(RowStart(s, 6, 4), "xxxx");
  EXPECT_EQ(s.At(6, 1).attr, 0x07);
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(s.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.At(row, 1).attr, PcAttribute(14, 1)) << row;
    EXPECT_EQ(s.At(row, 80).attr, PcAttribute(14, 1)) << row;
  }
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(HeadlessConsoleTest, EveryPcColourPairReachesTheCells) {
  HeadlessConsole c;
  for (int fg = 0; fg < 32; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      c.SetColour(fg, bg);
      c.MoveCursor(1, 1);
      c.Write("X");
      EXPECT_EQ(c.Cells().At(1, 1).attr, PcAttribute(fg, bg)) << "fg " << fg << " bg " << bg;
    }
  }
}

TEST(KeysTest, ScanIsNulAndTheCode) {
  EXPECT_EQ(keys::Scan(keys::kF5), std::string("\0\x3f", 2));
  EXPECT_EQ(keys::Scan(keys::kCtrlRight), std::string("\0\x74", 2));
}

TEST(FakeConsoleTest, ScriptedKeysArriveOnTheirTimeline) {
  FakeClock clock;
  FakeConsole c(clock);
  const std::int64_t start = clock.MonotonicMs();
  c.PressKey("a");
  c.PressKeyAfter(500, "b");
  c.PressKeyAfter(250, keys::Scan(keys::kF5));
  c.PressKeys("xy");

  EXPECT_TRUE(c.HasKeyboard());
  EXPECT_EQ(c.PollKey(), "a");
  EXPECT_EQ(c.PollKey(), "");
  EXPECT_FALSE(c.InputPending());
  EXPECT_EQ(c.NextInputAtMs(), start + 500);

  EXPECT_TRUE(clock.WaitForInput({&c}, 10000));
  EXPECT_EQ(clock.MonotonicMs(), start + 500);
  EXPECT_EQ(c.PollKey(), "b");

  EXPECT_FALSE(clock.WaitForInput({&c}, 100));
  EXPECT_EQ(c.PollKey(), "");
  EXPECT_TRUE(clock.WaitForInput({&c}, -1));
  EXPECT_EQ(clock.MonotonicMs(), start + 750);
  // Keys pressed "now" queue behind the delayed one they were scripted after.
  EXPECT_EQ(c.PollKey(), keys::Scan(keys::kF5));
  EXPECT_EQ(c.PollKey(), "x");
  EXPECT_EQ(c.PollKey(), "y");
  EXPECT_EQ(c.NextInputAtMs(), -1);

  // Scripted once the door has moved on, a delay counts from now.
  clock.Advance(10000);
  c.PressKeyAfter(100, "z");
  EXPECT_EQ(c.NextInputAtMs(), clock.MonotonicMs() + 100);
}

// ---- the real terminal, on a pseudo-terminal ---------------------------------

struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave, &original);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool Ok() const { return slave >= 0; }

  // Everything the terminal was sent so far.
  std::string Screen() const {
    std::string out;
    pollfd p{master, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  int master = -1;
  int slave = -1;
  std::string name;
  termios original{};
};

struct ChildResult {
  int exitCode = -1;  // -1: killed or not run
  std::string failure;
};

// Runs body in a child process; body returns what went wrong, "" when nothing.
ChildResult InChild(const std::function<std::string()>& body) {
  int report[2];
  if (pipe(report) != 0) return {-1, "pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    const std::string failure = body();
    if (write(report[1], failure.data(), failure.size()) < 0) _exit(98);
    _exit(failure.empty() ? 0 : 1);
  }
  close(report[1]);
  ChildResult result;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
    result.failure.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Makes the pty the controlling terminal of this (child) process, so that
// /dev/tty is the pty.
bool BecomeControllingTerminal(const Pty& pty) {
  return setsid() >= 0 && ioctl(pty.slave, TIOCSCTTY, 0) == 0;
}

ChildResult InOwnSession(const Pty& pty, const std::function<std::string()>& body) {
  return InChild([&]() -> std::string {
    if (!BecomeControllingTerminal(pty)) return "could not make the pty the controlling terminal";
    return body();
  });
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

std::string Settings(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return "iflag " + std::to_string(t.c_iflag) + " oflag " + std::to_string(t.c_oflag) +
         " lflag " + std::to_string(t.c_lflag);
}

// Waits up to a second for the console's descriptor, then takes one key.
std::string KeyWithin1s(Console& console) {
  for (int i = 0; i < 100; ++i) {
    std::string key = console.PollKey();
    if (!key.empty()) return key;
    pollfd p{console.PollFd(), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return "";
}

const std::string kLeave = "\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

TEST(SameTerminalTest, TellsTerminalsApart) {
  Pty a;
  Pty b;
  ASSERT_TRUE(a.Ok() && b.Ok());
  const int again = open(a.name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_TRUE(SameTerminal(a.slave, again));
  EXPECT_FALSE(SameTerminal(a.slave, b.slave));
  EXPECT_FALSE(SameTerminal(a.slave, fds[0]));
  EXPECT_FALSE(SameTerminal(fds[1], b.slave));
  close(again);
  close(fds[0]);
  close(fds[1]);

  // /dev/tty reports a device of its own; it must still match the terminal
  // it stands for.
  const ChildResult r = InOwnSession(a, [&]() -> std::string {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return "no /dev/tty";
    if (!SameTerminal(tty, a.slave)) return "/dev/tty is not its own terminal";
    if (SameTerminal(tty, b.slave)) return "/dev/tty matches another terminal";
    return "";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
}

TEST(TerminalConsoleTest, CallerOnTheSameTerminalMeansHeadless) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    FakeClock clock;
    dup2(pty.slave, 0);
    dup2(pty.slave, 1);
    if (OpenTerminalConsole(clock, true) != nullptr) return "caller's terminal became the console";
    // The sysop running the door in their own terminal.
    if (OpenTerminalConsole(clock, false) == nullptr) return "sysop's terminal was refused";
    Pty other;
    dup2(other.slave, 0);
    dup2(other.slave, 1);
    if (OpenTerminalConsole(clock, true) == nullptr) return "caller elsewhere, console refused";
    return "";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
}

TEST(TerminalConsoleTest, KeysTypedBeforeTheDoorStartedAreNotSysopKeys) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    if (write(pty.master, "stty -a\r", 8) != 8) return "write";
    poll(nullptr, 0, 50);
    FakeClock clock;
    std::unique_ptr<Console> console = OpenTerminalConsole(clock, false);
    if (!console) return "no console";
    if (!KeyWithin1s(*console).empty()) return "type-ahead became a key";
    if (write(pty.master, "y", 1) != 1) return "write";
    const std::string key = KeyWithin1s(*console);
    return key == "y" ? "" : "a key typed later: [" + key + "]";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
}

// A drop file that names the door's own terminal as the caller's line: the
// console gives it up, and with it the sysop keys.
TEST(TerminalConsoleTest, LetsGoOfATerminalThatTurnsOutToBeTheCallers) {
  Pty pty;
  Pty other;
  ASSERT_TRUE(pty.Ok() && other.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    FakeClock clock;
    termios before{};
    tcgetattr(pty.slave, &before);
    std::unique_ptr<Console> console = OpenTerminalConsole(clock, false);
    if (!console) return "no console";
    if (console->LetGoIfSameTerminal(other.slave)) return "let go for another terminal";
    if (!console->HasKeyboard()) return "keyboard gone for another terminal";
    const int again = open(pty.name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!console->LetGoIfSameTerminal(again)) return "kept the caller's terminal";
    termios now{};
    tcgetattr(pty.slave, &now);
    if (!SameSettings(before, now)) return "settings not given back: " + Settings(pty.slave);
    if (console->HasKeyboard() || console->PollFd() != -1) return "keyboard still there";
    // The caller's keys, even a sysop key sequence, reach no console.
    if (write(pty.master, "\x1b[15~x", 7) != 7) return "write";
    poll(nullptr, 0, 50);
    if (!console->PollKey().empty()) return "a key arrived";
    console->Write("not for the caller");
    console.reset();
    close(again);
    return "";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
  // Nothing after the console's own start-up bytes reached the caller's line.
  const std::string seen = pty.Screen();
  EXPECT_EQ(seen.find("not for the caller"), std::string::npos) << seen;
  EXPECT_EQ(seen.find(kLeave), std::string::npos) << seen;
}

TEST(TerminalConsoleTest, AWindowBelowEightyByTwentyFiveIsAskedToGrow) {
  for (const auto& [rows, cols, asked] : {std::tuple{24, 80, true}, std::tuple{25, 79, true},
                                         std::tuple{25, 80, false}, std::tuple{50, 132, false}}) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(pty.master, TIOCSWINSZ, &size);
    const ChildResult r = InOwnSession(pty, [&]() -> std::string {
      FakeClock clock;
      return OpenTerminalConsole(clock, false) ? "" : "no console";
    });
    EXPECT_EQ(r.exitCode, 0) << r.failure;
    EXPECT_EQ(pty.Screen(), (asked ? std::string("\x1b[8;25;80t") : std::string()) + kLeave)
        << rows << "x" << cols;
  }
}

TEST(TerminalConsoleTest, RawWhileOpenUtf8OutDosKeysInRestoredAfter) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    FakeClock clock;
    std::unique_ptr<Console> console = OpenTerminalConsole(clock, false);
    if (!console) return "no console";
    if (!console->HasKeyboard() || console->PollFd() < 0) return "no keyboard";
    termios t{};
    tcgetattr(pty.slave, &t);
    if (t.c_lflag & (ECHO | ICANON | ISIG)) return "still cooked: " + Settings(pty.slave);
    if (t.c_iflag & (IXON | ICRNL)) return "input still translated: " + Settings(pty.slave);
    if (t.c_oflag & OPOST) return "output still processed: " + Settings(pty.slave);

    console->SetColour(14, 1);
    console->Write("\x03\x04\x05\x06 \xc9\xcd\xbb\a\r\n");
    console->Beep();

    const std::string keys = "\x1b[15~\x1b[1;5C\xc3\xa9\x03\r";
    if (write(pty.master, keys.data(), keys.size()) < 0) return "write to master";
    const std::string expected[] = {keys::Scan(keys::kF5), keys::Scan(keys::kCtrlRight), "\x82",
                                    "\x03", "\r"};
    for (const std::string& want : expected) {
      if (KeyWithin1s(*console) != want) return "wrong key for " + want.substr(want[0] ? 0 : 1);
    }
    console.reset();
    tcgetattr(pty.slave, &t);
    if (!SameSettings(t, pty.original)) return "not restored: " + Settings(pty.slave);
    return "";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
  EXPECT_EQ(pty.Screen(),
            "\x1b[0;1;33;44m\u2665\u2666\u2663\u2660 \u2554\u2550\u2557\r\n\a" + kLeave);
}

TEST(TerminalConsoleTest, SuspendHandsTheShellACookedTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    FakeClock clock;
    std::unique_ptr<Console> console = OpenTerminalConsole(clock, false);
    if (!console) return "no console";
    console->MoveCursor(4, 7);
    console->SetWindow(2, 23);
    console->Suspend();
    termios t{};
    tcgetattr(pty.slave, &t);
    if (!SameSettings(t, pty.original)) return "suspended but raw: " + Settings(pty.slave);
    if (console->PollFd() >= 0) return "suspended console still reads the shell's keys";
    console->Write("x");  // the door's screen memory only
    console->Resume();
    tcgetattr(pty.slave, &t);
    if (t.c_lflag & (ECHO | ICANON)) return "resumed but cooked";
    return "";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
  // The shell starts on a clear screen at the top; Resume puts the door's
  // window, cursor and colour back.
  EXPECT_EQ(pty.Screen(), "\x1b[4;7H\x1b[2;23r\x1b[4;7H\x1b[r\x1b[0m\x1b[?25h\x1b[2J\x1b[H"
                          "\x1b[2;23r\x1b[4;8H\x1b[0;37;40m\x1b[?25h" + kLeave);
}

TEST(TerminalConsoleTest, SecondStopSignalRestoresTheTerminalAndEnds) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    FakeClock clock;
    std::unique_ptr<Console> console = OpenTerminalConsole(clock, false);
    if (!console) return "no console";
    StopSignals& stop = StopSignals::Install();
    pollfd wake{stop.PollFd(), POLLIN, 0};

    raise(SIGPIPE);
    if (stop.Pending() != SIGPIPE || poll(&wake, 1, 0) != 1) return "SIGPIPE not flagged";
    raise(SIGTERM);  // SIGPIPE does not count towards a second stop signal
    if (stop.Pending() != SIGPIPE) return "first signal not kept";
    stop.Clear();
    if (stop.Pending() != 0 || poll(&wake, 1, 0) != 0) return "Clear left the flag or pipe";
    raise(SIGINT);  // first again after Clear
    if (stop.Pending() != SIGINT) return "SIGINT not flagged";
    console->Write("alive");
    raise(SIGHUP);
    return "second stop signal did not end the process";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
  EXPECT_TRUE(r.failure.empty()) << r.failure;
  termios t{};
  tcgetattr(pty.slave, &t);
  EXPECT_TRUE(SameSettings(t, pty.original)) << Settings(pty.slave);
  EXPECT_EQ(pty.Screen(), "alive" + kLeave);
}

TEST(TerminalConsoleTest, ExitWithoutTheDestructorStillRestores) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const ChildResult r = InOwnSession(pty, [&]() -> std::string {
    static FakeClock clock;
    Console* leaked = OpenTerminalConsole(clock, false).release();
    if (leaked == nullptr) return "no console";
    std::exit(0);
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
  termios t{};
  tcgetattr(pty.slave, &t);
  EXPECT_TRUE(SameSettings(t, pty.original)) << Settings(pty.slave);
  EXPECT_EQ(pty.Screen(), kLeave);
}

TEST(TerminalConsoleTest, TerminalThatGoesAwayEndsTheKeyboardQuietly) {
  const ChildResult r = InChild([]() -> std::string {
    Pty pty;
    if (!pty.Ok() || !BecomeControllingTerminal(pty)) return "no pty";
    FakeClock clock;
    std::unique_ptr<Console> console = OpenTerminalConsole(clock, false);
    if (!console) return "no console";
    close(pty.master);  // the terminal window closes
    pty.master = -1;
    console->Write("still drawing into the cells");
    console->LineEnd();
    if (!console->PollKey().empty()) return "key from a closed terminal";
    if (console->HasKeyboard()) return "keyboard outlived its terminal";
    if (console->PollFd() >= 0) return "a dead terminal would wake every wait";
    if (console->Cells().Text(1, 1, 5) != "still") return "cells stopped";
    return "";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
}

TEST(StopSignalsTest, WithoutATerminalConsoleRepeatedSignalsOnlyFlag) {
  // The call ends in order: the caller's record is still to be saved.
  const ChildResult r = InChild([]() -> std::string {
    StopSignals& stop = StopSignals::Install();
    raise(SIGTERM);
    raise(SIGHUP);
    raise(SIGTERM);
    return stop.Pending() == SIGTERM ? "" : "first signal not kept";
  });
  EXPECT_EQ(r.exitCode, 0) << r.failure;
}

}  // namespace
}  // namespace zandor
