#include "platform/system_link.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/caller_keys.hpp"
#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/stop_signals.hpp"
#include "platform/telnet.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::InChild;

// What the caller's side of the connection reads within ms.
std::string ReadFor(int fd, int ms) {
  std::string got;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, ms) > 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    ms = 50;  // the rest of a burst
  }
  return got;
}

bool WriteAll(int fd, std::string_view bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The keys the door reads, waiting a little for them to arrive.
std::string KeysRead(SystemLink& link, std::size_t count) {
  std::string keys;
  for (int tries = 0; tries < 200 && keys.size() < count; ++tries) {
    const int c = link.ReadChar();
    if (c != 0) {
      keys += static_cast<char>(c);
    } else {
      poll(nullptr, 0, 5);
    }
  }
  return keys;
}

// A connection as a BBS hands it over: what goes on the door's standard
// input and output, and the caller's end.
struct Connection {
  int doorIn = -1;
  int doorOut = -1;
  int caller = -1;   // the caller writes here
  int callerIn = -1;  // and reads here (often the same)
};

Connection PipeConnection() {
  int toDoor[2];
  int fromDoor[2];
  if (pipe(toDoor) != 0 || pipe(fromDoor) != 0) return {};
  return {toDoor[0], fromDoor[1], toDoor[1], fromDoor[0]};
}

Connection SocketPairConnection() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return {};
  return {sv[0], sv[0], sv[1], sv[1]};
}

// A pty left in cooked mode with echo, as many BBS packages leave it.
Connection PtyConnection() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  return {slave, slave, master, master};
}

Connection TcpConnection() {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return {};
  }
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  const int door = accept(listener, nullptr, nullptr);
  close(listener);
  return {door, door, client, client};
}

struct Maker {
  const char* name;
  Connection (*make)();
};
constexpr Maker kPipe{"pipe", PipeConnection}, kUnixSocket{"unix socket", SocketPairConnection},
    kPty{"pty", PtyConnection}, kTcp{"tcp", TcpConnection};

// Puts the connection on the child's standard input and output.
bool HandOver(const Connection& c) {
  return c.doorIn >= 0 && dup2(c.doorIn, 0) == 0 && dup2(c.doorOut, 1) == 1;
}

void HangUp(const Connection& c) {
  close(c.caller);
  if (c.callerIn != c.caller) close(c.callerIn);
}

std::string Check(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

bool NoDelay(int fd) {
  int on = 0;
  socklen_t length = sizeof on;
  return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
}

// What the caller's end of a SOCK_SEQPACKET connection holds, one entry for
// each write of the door.
std::vector<std::string> Writes(int fd) {
  std::vector<std::string> writes;
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n <= 0) return writes;
    writes.emplace_back(buffer.data(), static_cast<std::size_t>(n));
  }
}

std::string Joined(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

TEST(SystemLink, StandardInputOutputCarriesTheCallerWhateverItIs) {
  for (const Maker& m : {kPipe, kUnixSocket, kPty}) {
    Connection c;
    // Made in the child, so that closing the caller's end there is a hang-up.
    const std::string failure = InChild([&] {
      c = m.make();
      if (!HandOver(c)) return std::string("no connection");
      const int sharedFlags = fcntl(0, F_GETFL);
      std::string f;
      {
        SystemLink link(nullptr);
        const std::int16_t status = link.Open({});
        f += Check(status == kFossilSignature, "status " + std::to_string(status));
        f += Check(link.kind() == SystemLink::Kind::kStdio, "not stdio");
        // The door's own reads do not block, yet the descriptor it shares
        // with the BBS is left as the BBS set it.
        f += Check(fcntl(0, F_GETFL) == sharedFlags, "shared descriptor flags changed");
        f += Check(link.ReadChar() == 0, "a key out of nowhere");
        if (isatty(0)) {
          termios t{};
          tcgetattr(0, &t);
          f += Check((t.c_lflag & (ECHO | ICANON)) == 0, "pty not in raw mode");
        }
        // Each key as it is typed, Enter in any of its forms as one CR, and
        // the DEL a terminal's Backspace sends as backspace.
        WriteAll(c.caller, "ab\r\nc\nd\r\x7f");
        f += Check(KeysRead(link, 8) == "ab\rc\rd\r\b", "keys");
        f += Check(!link.CarrierLost(), "carrier lost");
        link.Send("\x1b[1;31mHello\r\n");
        link.Flush();
        const std::string seen = ReadFor(c.callerIn, 500);
        f += Check(seen == "\x1b[1;31mHello\r\n", "sent [" + seen + "]");
        // The idle re-open refreshes the kit, never the caller's connection.
        link.Close();
        WriteAll(c.caller, "x");
        link.Open({});
        f += Check(KeysRead(link, 1) == "x", "key across a re-open");
      }
      if (isatty(0)) {
        termios t{};
        tcgetattr(0, &t);
        f += Check((t.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON), "pty settings not restored");
      }
      f += Check(fcntl(0, F_GETFL) != -1 && fcntl(1, F_GETFL) != -1, "connection closed");
      return f;
    });
    EXPECT_EQ(failure, "") << m.name;
  }
}

TEST(SystemLink, StandardInputThatIsNoConnectionIsNoDriver) {
  support::TempDir dir;
  support::TempDir::Write("file", "keys\r");
  const std::string file = (dir.path() / "file").string();
  const std::map<std::string, std::function<bool()>> setups = {
      {"/dev/null", [] { return dup2(open("/dev/null", O_RDWR), 0) == 0 && dup2(0, 1) == 1; }},
      {"a regular file", [&] { return dup2(open(file.c_str(), O_RDWR), 0) == 0 && dup2(0, 1) == 1; }},
      {"closed", [] { return close(0) == 0 && close(1) == 0; }},
      {"output not writable", [&] {
         int p[2];
         return pipe(p) == 0 && dup2(p[0], 0) == 0 && dup2(p[0], 1) == 1;
       }},
  };
  for (const auto& [name, setup] : setups) {
    const std::string failure = InChild([&] {
      if (!setup()) return std::string("setup");
      SystemLink link(nullptr);
      const std::int16_t status = link.Open({});
      link.Send("nothing reaches anyone");
      return Check(status != kFossilSignature, "status 6484") +
             Check(!link.IsOpen() && link.ReadChar() == 0 && !link.CarrierLost(), "open");
    });
    EXPECT_EQ(failure, "") << name;
  }
}

TEST(SystemLink, ATcpSocketSpeaksTelnet) {
  const std::string failure = InChild([&] {
    const Connection c = TcpConnection();
    if (!HandOver(c)) return std::string("no connection");
    SystemLink link(nullptr);
    link.Open({});
    std::string f = Check(link.kind() == SystemLink::Kind::kTelnet, "not telnet");
    f += Check(NoDelay(1), "small writes wait for the client's acknowledgement");
    TelnetCodec expected;
    f += Check(ReadFor(c.callerIn, 500) == expected.Greeting(), "greeting");
    // The client acknowledges, asks for the window size, and types Enter
    // in its three character-mode forms and a doubled 0xFF.
    WriteAll(c.caller, "\xff\xfd\x01\xff\xfb\x1f" "a\r" + std::string(1, '\0') + "b\r\nc\xff\xff");
    f += Check(KeysRead(link, 6) == "a\rb\rc\xff", "keys");
    f += Check(ReadFor(c.callerIn, 300) == "\xff\xfe\x1f", "refusal of the window size");
    link.Send("\xff" "1");
    link.Flush();
    f += Check(ReadFor(c.callerIn, 500) == "\xff\xff" "1", "0xFF not doubled");
    HangUp(c);
    for (int tries = 0; tries < 100 && !link.CarrierLost(); ++tries) poll(nullptr, 0, 5);
    f += Check(link.CarrierLost(), "hang-up not seen");
    return f;
  });
  EXPECT_EQ(failure, "");
}

// A telnet client on the door's socket, as adopted from a drop file.
struct TelnetPair {
  TelnetPair() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || !link.Adopt(HandleKind::kTelnet, sv[0])) {
      return;
    }
    link.Open({.fossil = false});
    ReadFor(sv[1], 300);  // the greeting
  }
  ~TelnetPair() {
    link.Close();
    for (int fd : sv) close(fd);
  }
  int sv[2] = {-1, -1};
  SystemLink link{nullptr};
};

TEST(SystemLink, NoiseWithAnUnendedSubnegotiationLeavesTheCallerHeard) {
  TelnetPair t;
  ASSERT_TRUE(t.link.IsOpen());
  // More than one look takes, all of it there at once; then the caller's key.
  ASSERT_TRUE(WriteAll(t.sv[1], "\xff\xfa\x18" + std::string(100'000, '\x1f')));
  ASSERT_TRUE(WriteAll(t.sv[1], "y"));
  int last = 0;
  for (int tries = 0; tries < 200'000 && last != 'y'; ++tries) {
    const int c = t.link.ReadChar();
    if (c != 0) last = c;
  }
  EXPECT_EQ(last, 'y');
}

TEST(SystemLink, ALoneEscIsAKeyOnceTheLineWasQuietAndTheNextKeysCount) {
  TelnetPair t;
  ASSERT_TRUE(t.link.IsOpen());
  ASSERT_TRUE(WriteAll(t.sv[1], "\x1b"));
  poll(nullptr, 0, 20);
  EXPECT_EQ(t.link.ReadChar(), 0);  // the start of a sequence, maybe
  const int recheck = t.link.RecheckAfterMs();
  EXPECT_TRUE(recheck > 0 && recheck <= CallerKeys::kBurstGapMs) << recheck;
  SystemClock clock;
  clock.WaitForInput({&t.link}, 1000);  // as long as the recheck asks
  EXPECT_EQ(t.link.ReadChar(), 0x1b);
  EXPECT_EQ(t.link.RecheckAfterMs(), -1);
  for (const char* key : {"O", "5"}) {
    ASSERT_TRUE(WriteAll(t.sv[1], key));
    EXPECT_EQ(KeysRead(t.link, 1), key);
  }
}

// A caller whose terminal shows UTF-8, on telnet: the glyphs are UTF-8 before
// telnet sees them (so 0xFF is its no-break space, not a doubled IAC), and
// what is typed in UTF-8 is read as code page 437 after telnet is taken out.
TEST(SystemLink, AUtf8CallerGetsGlyphsAsUtf8UnderTelnetAndTypesCodePage437) {
  TelnetPair t;
  ASSERT_TRUE(t.link.IsOpen());
  t.link.SetCallerUtf8(true);
  EXPECT_TRUE(t.link.CallerUtf8());
  t.link.Send("\x1b[31m\x03\xff\xc9");
  t.link.Flush();
  EXPECT_EQ(ReadFor(t.sv[1], 500), "\x1b[31m\u2665\u00a0\u2554");
  ASSERT_TRUE(WriteAll(t.sv[1], "\xc3\xa9" "a\xe2\x82\xac" "b"));
  EXPECT_EQ(KeysRead(t.link, 3), "\x82" "ab");
  // The time watch's re-open keeps the caller's terminal as it was found.
  t.link.Close();
  t.link.Open({.fossil = false});
  t.link.Send("\x04");
  t.link.Flush();
  EXPECT_EQ(ReadFor(t.sv[1], 500), "\u2666");
  t.link.SetCallerUtf8(false);
  t.link.Send("\x03\xff");
  t.link.Flush();
  EXPECT_EQ(ReadFor(t.sv[1], 500), "\x03\xff\xff");
}

// A BBS that speaks telnet to the caller itself and relays the door's bytes
// as data: on its socket a negotiation would reach the caller as text, and
// every 0xFF doubled would show twice.
TEST(SystemLink, APlainTcpSocketCarriesDataNotTelnet) {
  for (const bool adopted : {false, true}) {
    const std::string failure = InChild([&] {
      const Connection c = TcpConnection();
      if (c.doorIn < 0 || (!adopted && !HandOver(c))) return std::string("no connection");
      SystemLink link(nullptr);
      link.SetPlainSocket(true);
      if (adopted && !link.Adopt(HandleKind::kTelnet, c.doorIn)) return std::string("adopt");
      link.Open({.fossil = !adopted});
      std::string f = Check(link.kind() == SystemLink::Kind::kPlainSocket, "not a plain socket");
      link.Send("\xff" "1\r\n");
      link.Flush();
      f += Check(ReadFor(c.callerIn, 500) == "\xff" "1\r\n", "not sent as it is");
      // What would be telnet commands are the caller's bytes; Enter as CR NUL
      // and as CR LF is still one Enter each.
      WriteAll(c.caller, "\xff\xfb\x01" "a\r" + std::string(1, '\0') + "b\r\n");
      f += Check(KeysRead(link, 7) == "\xff\xfb\x01" "a\rb\r", "keys");
      f += Check(ReadFor(c.callerIn, 200).empty(), "answered as telnet");
      return f;
    });
    EXPECT_EQ(failure, "") << (adopted ? "adopted from the drop file" : "standard input/output");
  }
}

TEST(SystemLink, EveryKindOfHangupIsACarrierLossAndStopsSends) {
  for (const Maker& m : {kPipe, kUnixSocket, kPty, kTcp}) {
    Connection c;
    // Made in the child, so that closing the caller's end there is a hang-up.
    const std::string failure = InChild([&] {
      c = m.make();
      StopSignals::Install();  // a write to a closed pipe raises SIGPIPE
      if (!HandOver(c)) return std::string("no connection");
      SystemLink link(nullptr);
      link.Open({});
      ReadFor(c.callerIn, 100);
      int raised = 0;
      link.SetCarrierHandler([&] { ++raised; });
      SystemClock clock;
      // Bytes from the caller do not wake a pause; the hang-up does.
      WriteAll(c.caller, "k");
      std::string f = Check(!clock.WaitForInput({link.HangupWatch()}, 100), "woken by a key");
      HangUp(c);
      f += Check(clock.WaitForInput({link.HangupWatch()}, 5000), "not woken by the hang-up");
      f += Check(link.CarrierLost(), "carrier still present");
      link.Send("anyone there?");
      f += Check(raised == 1, "handler ran " + std::to_string(raised) + " times");
      link.CharWaiting();
      f += Check(raised == 2, "character waiting did not raise");
      // Nothing more can come from a line that is gone (once the keys typed
      // before are read): a wait on it is a plain wait, not one that returns
      // at once for ever.
      while (link.ReadChar() != 0) {
      }
      f += Check(!clock.WaitForInput({&link}, 100), "a wait on the dead line returns at once");
      return f;
    });
    EXPECT_EQ(failure, "") << m.name;
  }
}

// The idle re-open closes the kit for two seconds; the connection the BBS
// handed over stays, and so does the watch on it.
TEST(SystemLink, AHangupWhileClosedForTheReopenIsSeen) {
  for (const Maker& m : {kPipe, kPty, kTcp}) {
    Connection c;
    const std::string failure = InChild([&] {
      c = m.make();
      if (!HandOver(c)) return std::string("no connection");
      SystemLink link(nullptr);
      link.Open({});
      ReadFor(c.callerIn, 100);
      link.Close();
      HangUp(c);
      SystemClock clock;
      std::string f = Check(clock.WaitForInput({link.HangupWatch()}, 5000), "watch asleep");
      link.Open({});
      return f + Check(link.CarrierLost(), "carrier present after the re-open");
    });
    EXPECT_EQ(failure, "") << m.name;
  }
}

// With the notification on (during the call) and off (the goodbye of the
// door's exit, which must still get the drop file back in time).
TEST(SystemLink, SigtermEndsASendStuckOnAFullLine) {
  for (const bool notification : {true, false}) {
    const std::string failure = InChild([&] {
      const Connection c = SocketPairConnection();
      const StopSignals& stops = StopSignals::Install();
      SystemLink link(&stops);
      if (!link.Adopt(HandleKind::kSerial, c.doorIn)) return std::string("adopt");
      link.Open({.fossil = false});
      int raised = 0;
      if (notification) link.SetCarrierHandler([&] { ++raised; });
      std::thread bbs([] {
        poll(nullptr, 0, 200);
        kill(getpid(), SIGTERM);
      });
      // The caller reads nothing; without the signal this send would wait for
      // minutes and the alarm would end the test.
      link.Send(std::string(4 << 20, 'x'));
      bbs.join();
      std::string f = Check(raised == (notification ? 1 : 0),
                            "handler ran " + std::to_string(raised) + " times");
      // The caller is gone: what is still to be said is not waited for.
      link.Send(std::string(4 << 20, 'y'));
      return f + Check(link.CarrierLost(), "carrier still counted present");
    }, 10);
    EXPECT_EQ(failure, "") << (notification ? "notification on" : "notification off");
  }
}

TEST(SystemLink, OutputLeavesWholeWhenTheDoorWaitsOrTheBufferFills) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
  {
    SystemClock clock;
    SystemLink link(nullptr);
    clock.SetBeforeWait([&] { link.Flush(); });
    ASSERT_TRUE(link.Adopt(HandleKind::kSerial, sv[0]));
    link.Open({.fossil = false});

    std::string screen;
    for (int row = 1; row <= 23; ++row) {
      const std::string line = "\x1b[" + std::to_string(row) + ";1fRow " + std::to_string(row);
      link.Send(line);
      screen += line;
    }
    EXPECT_TRUE(Writes(sv[1]).empty()) << "sent before the door waited";
    clock.WaitForInput({&link}, 1);
    EXPECT_EQ(Writes(sv[1]), std::vector<std::string>{screen}) << "a wait for a key";
    link.Send("Press (ENTER)");
    clock.Sleep(1);
    EXPECT_EQ(Writes(sv[1]), std::vector<std::string>{"Press (ENTER)"}) << "a pause";

    // A long output waits for no pause, in writes of at least a full buffer.
    const std::string block(1000, 'b');
    const int blocks = 40;
    for (int i = 0; i < blocks; ++i) link.Send(block);
    std::vector<std::string> writes = Writes(sv[1]);
    EXPECT_FALSE(writes.empty()) << "a long output held back";
    for (const std::string& w : writes) EXPECT_GE(w.size(), SystemLink::kOutputBuffer);
    // The rest leaves when the link is closed.
    link.Close();
    for (const std::string& w : Writes(sv[1])) writes.push_back(w);
    EXPECT_EQ(Joined(writes).size(), block.size() * blocks);
  }
  close(sv[1]);
}

// Output that is gathered still finds a hung-up line at its next write: a
// long screen stops within one buffer, a short one at the next wait.
TEST(SystemLink, AHangupDuringGatheredOutputRaisesTheNotification) {
  for (const bool longOutput : {true, false}) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    SystemClock clock;
    SystemLink link(nullptr);
    clock.SetBeforeWait([&] { link.Flush(); });
    ASSERT_TRUE(link.Adopt(HandleKind::kSerial, sv[0]));
    link.Open({.fossil = false});
    int raised = 0;
    link.SetCarrierHandler([&] { ++raised; });
    close(sv[1]);
    const std::string line(100, 'x');
    if (longOutput) {
      std::size_t sent = 0;
      while (raised == 0 && sent < (1u << 20)) {
        link.Send(line);
        sent += line.size();
      }
      EXPECT_LE(sent, SystemLink::kOutputBuffer + line.size());
    } else {
      link.Send(line);
      EXPECT_EQ(raised, 0);
      EXPECT_TRUE(clock.WaitForInput({link.HangupWatch()}, 5000)) << "the wait slept on";
    }
    EXPECT_EQ(raised, 1) << (longOutput ? "long output" : "short output");
    EXPECT_TRUE(link.CarrierLost());
    close(sv[0]);
  }
}

// Telnet or raw bytes alike.
TEST(SystemLink, AnAdoptedTcpSocketGoesWithoutDelayForTheCallOnly) {
  for (const HandleKind kind : {HandleKind::kTelnet, HandleKind::kSerial}) {
    const Connection c = TcpConnection();
    ASSERT_GE(c.doorIn, 0);
    {
      SystemLink link(nullptr);
      ASSERT_TRUE(link.Adopt(kind, c.doorIn));
      link.Open({.fossil = kind == HandleKind::kTelnet});
      EXPECT_TRUE(NoDelay(c.doorIn)) << static_cast<int>(kind);
    }
    EXPECT_FALSE(NoDelay(c.doorIn)) << "the BBS gets its socket back as it was";
    close(c.doorIn);
    close(c.caller);
  }
}

TEST(SystemLink, AdoptsOnlyAnOpenDescriptorOfTheRightKind) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const int devNull = open("/dev/null", O_RDWR);
  struct Case {
    HandleKind kind;
    int fd;
    bool adopted;
    const char* what;
  };
  const Case cases[] = {
      {HandleKind::kTelnet, sv[0], true, "telnet on a socket"},
      {HandleKind::kSerial, sv[0], true, "serial on a socket"},
      {HandleKind::kTelnet, p[0], false, "telnet on a pipe"},
      {HandleKind::kSerial, p[0], false, "serial on one end of a pipe"},
      {HandleKind::kSerial, devNull, false, "/dev/null"},
      {HandleKind::kTelnet, 999, false, "a closed descriptor"},
      {HandleKind::kTelnet, -1, false, "none"},
  };
  for (const Case& c : cases) {
    SystemLink link(nullptr);
    EXPECT_EQ(link.Adopt(c.kind, c.fd), c.adopted) << c.what;
  }
  {
    SystemLink link(nullptr);
    ASSERT_TRUE(link.Adopt(HandleKind::kTelnet, sv[0]));
    link.Open({.fossil = false});
    EXPECT_EQ(link.kind(), SystemLink::Kind::kTelnet);
    EXPECT_EQ(ReadFor(sv[1], 300), TelnetCodec().Greeting());
    link.Close();
  }
  // The BBS's descriptor outlives the door's link.
  EXPECT_NE(fcntl(sv[0], F_GETFL), -1);
  for (int fd : {p[0], p[1], sv[0], sv[1], devNull}) close(fd);
}

// A serial device, played by the slave side of a pty named through COM1.
TEST(SystemLink, SerialDeviceIsRawWithFlowControlAndKeepsDtrUpWhenClosed) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string device = ttyname(slave);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  before.c_cflag |= HUPCL;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  {
    SystemLink link(nullptr, [&](const std::string& name) {
      return name == "COM1" ? device : std::string();
    });
    link.Open({.fossil = false});
    EXPECT_EQ(link.kind(), SystemLink::Kind::kSerialDevice);
    EXPECT_EQ(link.devicePath(), device);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));  // speed 0: as the BBS left it
    ASSERT_TRUE(WriteAll(master, "hi\r"));
    EXPECT_EQ(KeysRead(link, 3), "hi\r");
    link.Send("ok");
    link.Flush();
    EXPECT_EQ(ReadFor(master, 500), "ok");

    // The idle re-open closes and opens the device again.
    link.Close();
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u) << "closing would hang up";
    EXPECT_NE(t.c_lflag & ICANON, 0u) << "line settings not given back";
    link.Open({.fossil = false});
    link.Send("again");
    link.Flush();
    EXPECT_EQ(ReadFor(master, 500), "again");
  }
  close(slave);
  close(master);
}

// A pty has no modem lines; these are a modem's, set by the test. RTS/CTS is
// asked for only where CTS is up.
TEST(SystemLink, DcdDroppingIsTheCarrierLostWhenItWasUpAtTheOpen) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string device = ttyname(slave);
  struct Case {
    const char* what;
    int atOpen;
    int later;
    bool lost;
  };
  const Case cases[] = {
      {"carrier drops", TIOCM_CAR | TIOCM_DSR | TIOCM_CTS, TIOCM_DSR, true},
      {"carrier stays", TIOCM_CAR | TIOCM_DSR, TIOCM_CAR | TIOCM_DSR, false},
      {"three-wire cable: DCD never up", TIOCM_DSR, 0, false},
      {"no modem lines at all", -1, -1, false},
      {"lines unreadable later", TIOCM_CAR, -1, false},
  };
  for (const Case& c : cases) {
    int lines = c.atOpen;
    SystemLink link(
        nullptr, [&](const std::string&) { return device; }, [&](int) { return lines; });
    link.Open({.fossil = false});
    EXPECT_FALSE(link.CarrierLost()) << c.what;
    const bool watched = c.atOpen >= 0 && (c.atOpen & TIOCM_CAR) != 0;
    // A pause must look at DCD by itself: its dropping wakes no poll.
    EXPECT_EQ(link.HangupWatch()->RecheckAfterMs() > 0, watched) << c.what;
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    const bool cts = c.atOpen < 0 || (c.atOpen & TIOCM_CTS) != 0;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, cts) << c.what << ": RTS/CTS";
    lines = c.later;
    EXPECT_EQ(link.CarrierLost(), c.lost) << c.what;
  }
  close(slave);
  close(master);
}

TEST(SystemLink, ASerialDeviceGoneAtTheReopenIsTheCarrierLost) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  support::TempDir dir;
  const std::string device = (dir.path() / "ttyUSB0").string();
  ASSERT_EQ(symlink(ttyname(slave), device.c_str()), 0);
  SystemLink link(nullptr, [&](const std::string&) { return device; });
  link.Open({.fossil = false});
  link.Close();
  ASSERT_EQ(unlink(device.c_str()), 0);  // unplugged during the two seconds
  EXPECT_NO_THROW(link.Open({.fossil = false}));
  EXPECT_TRUE(link.CarrierLost());
  int raised = 0;
  link.SetCarrierHandler([&] { ++raised; });
  link.Send("anyone?");
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(link.PollFd(), -1);
  link.Close();
  close(slave);
  close(master);
}

TEST(SystemLink, ASerialPortThatCannotBeOpenedSaysWhichAndWhy) {
  struct Case {
    const char* device;
    std::int16_t code;
  };
  for (const Case& c : {Case{"/nonexistent/ttyUSB9", err::kFileNotFound},
                        Case{"/dev/null", err::kDeviceUnavailable}}) {
    SystemLink link(nullptr, [&](const std::string&) { return std::string(c.device); });
    try {
      link.Open({.port = 2, .fossil = false});
      ADD_FAILURE() << c.device << " opened";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, c.code) << c.device;
      EXPECT_NE(e.detail.find(std::string("COM2 (") + c.device), std::string::npos) << e.detail;
    }
    EXPECT_FALSE(link.IsOpen());
  }
  // Without COMn the port number names the device.
  SystemLink link(nullptr, [](const std::string&) { return std::string(); });
  try {
    link.Open({.port = 3, .fossil = false});
    EXPECT_EQ(link.devicePath(), "/dev/ttyS2");
  } catch (const DoorError& e) {
    EXPECT_NE(e.detail.find("COM3 (/dev/ttyS2)"), std::string::npos) << e.detail;
  }
}

}  // namespace
}  // namespace zandor
