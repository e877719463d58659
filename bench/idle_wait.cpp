// What an idle door costs and how fast it answers a key.
//
// A real Terminal on the system clock waits at a prompt with the real link on
// a socket as the caller's line and a headless local screen. First nobody types for the given
// number of seconds (default 20) and the process's CPU time is measured; then
// a second thread types keys one at a time and times each until its echo
// comes back through the socket. Figures only; nothing here passes or fails.
//
//   idle_wait [seconds] [keys]
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/errors.hpp"
#include "platform/system_link.hpp"
#include "record/caller_info.hpp"
#include "terminal/terminal.hpp"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The caller types one key, waits for its echo, pauses, and types the next.
std::vector<double> TypeAndTimeEchoes(int toDoor, int fromDoor, int keys) {
  std::vector<double> latencies;
  std::string seen;
  char buf[512];
  for (int i = 0; i < keys; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    seen.clear();
    const double sent = WallSeconds();
    if (write(toDoor, "x", 1) != 1) break;
    while (seen.find("x\x1b[0m") == std::string::npos) {
      const ssize_t n = read(fromDoor, buf, sizeof buf);
      if (n <= 0) return latencies;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    latencies.push_back((WallSeconds() - sent) * 1000.0);
  }
  if (write(toDoor, "\r", 1) != 1) std::perror("write");
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zandor;
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int keys = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

  int line[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) {
    std::perror("socketpair");
    return 1;
  }
  SystemClock clock;
  HeadlessConsole console;
  // The real link, on a socket the "BBS" hands over as the caller's line.
  SystemLink link(nullptr);
  if (!link.Adopt(HandleKind::kSerial, line[0])) {
    std::printf("the link refused the socket\n");
    return 1;
  }
  link.Open({.fossil = false});
  Platform platform{clock, console, link, nullptr};
  CallerInfo caller;
  caller.localMode = false;
  caller.localDisplay = true;
  caller.ansi = true;
  caller.colour = true;
  caller.baudRate = LineRate::Speed("38400");
  caller.keyboardTimeout = static_cast<std::int16_t>(std::min(32767, std::max(240, seconds + 60)));
  caller.timeLeft = 32000;
  const LocalTime now = clock.Now();
  caller.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
  caller.logonMinute = caller.startMinute;
  Terminal term(platform, caller);

  try {
    term.StatusLine();
    const double cpu0 = CpuSeconds();
    const double wall0 = WallSeconds();
    const Answer answer = term.GetInput({.maxLen = 1,
                                         .timeout = seconds,
                                         .echoFg = 14,
                                         .echoBg = 5,
                                         .prompt = "Waiting: ",
                                         .promptFg = 15,
                                         .promptBg = 5,
                                         .row = 22,
                                         .col = 1});
    const double cpu = CpuSeconds() - cpu0;
    const double wall = WallSeconds() - wall0;
    const std::string outcome = answer.TimedOut() ? "timed out" : "answer \"" + answer.text + "\"";
    std::printf("idle wait at a prompt: %.1f s, CPU %.4f s = %.3f %% of one core (%s)\n", wall, cpu,
                100.0 * cpu / wall, outcome.c_str());

    std::vector<double> latencies;
    std::thread typist([&] { latencies = TypeAndTimeEchoes(line[1], line[1], keys); });
    (void)term.GetInput();
    typist.join();
    if (latencies.empty()) {
      std::printf("key-to-echo: no echo came back\n");
      return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
      return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    std::printf("key-to-echo over %zu keys: median %.3f ms, 90th %.3f ms, max %.3f ms\n",
                latencies.size(), at(0.5), at(0.9), latencies.back());
  } catch (const DoorEnd&) {
    std::printf("the door ended during the benchmark\n");
    return 1;
  }
  return 0;
}
