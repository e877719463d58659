#include "terminal/terminal.hpp"

namespace zandor {

Terminal::Terminal(Platform& platform, CallerInfo& caller)
    : platform_(platform), caller_(caller) {}

}  // namespace zandor
