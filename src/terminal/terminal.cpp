#include "terminal/terminal.hpp"

#include "terminal/sysop_console.hpp"

namespace zandor {

Terminal::Terminal(Platform& platform, CallerInfo& caller)
    : platform_(platform), caller_(caller) {
  sysopKeyHandler = [this](int code) { SysopConsole(*this).OnKey(code); };
}

}  // namespace zandor
