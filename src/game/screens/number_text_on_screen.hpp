// Numbers as the screens print them.
#pragma once

#include <string>

#include "record/number_text.hpp"

namespace zandor {

// As STR$ makes it: a blank before a number that is not negative, where a
// minus sign would stand.
inline std::string Str(long long n) { return (n >= 0 ? " " : "") + TextOfNumber(n); }

}  // namespace zandor
