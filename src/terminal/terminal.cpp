#include "terminal/terminal.hpp"

namespace zandor {

Terminal::Terminal(Platform& platform, CallerInfo& caller) : platform_(platform), caller_(caller) {
  sysopKeyHandler = [this](int code) { sysop_.OnKey(code); };
  // Whatever the door waits for, what it has said so far is on the line
  // first, in as few writes as it took to say.
  platform_.clock.SetBeforeWait([&link = platform_.link] { link.Flush(); });
}

}  // namespace zandor
