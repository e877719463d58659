// What keeping the caller's screen costs: every byte sent to the caller also
// goes through a ScreenCells. Feeds a screen file (by default the play
// screen) over and over and prints the time per byte, then the size of the
// repaint of the screen it leaves. Figures only; nothing here passes or fails.
//
//   screen_copy [screen file] [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/screen_cells.hpp"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "assets/play.ans";
  const double megabytes = argc > 2 ? std::atof(argv[2]) : 64.0;
  std::ifstream in(path, std::ios::binary);
  const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (screen.empty()) {
    std::fprintf(stderr, "screen_copy: cannot read %s\n", path.c_str());
    return 1;
  }
  const auto rounds = static_cast<long>(megabytes * 1024 * 1024 / static_cast<double>(screen.size()));
  zandor::ScreenCells cells;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < rounds; ++i) cells.Feed(screen);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double bytes = static_cast<double>(screen.size()) * static_cast<double>(rounds);
  std::printf("screen copy: %s, %zu bytes, fed %ld times\n", path.c_str(), screen.size(), rounds);
  std::printf("  %.2f ns per byte, %.0f MB/s (a 115200 bps line carries 0.0115 MB/s)\n",
              took.count() * 1e9 / bytes, bytes / took.count() / 1e6);
  zandor::ScreenCells once;
  once.Feed(screen);
  std::printf("  repaint of that screen: %zu bytes\n", once.Repaint(23).size());
  return 0;
}
