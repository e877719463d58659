// Callers' names as they are shown: one rule for every screen, bulletin, web
// page and status row, so that a name from the BBS (any length, any bytes)
// fits its field and no name can drive a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zandor {

// The name field of the caller register: the widest a name is ever kept or
// shown, so that a name reads the same in every file.
inline constexpr std::size_t kNameWidth = 20;

// Each control byte (below 32, and 127) as a blank: shown, a line feed or an
// Esc would move the cursor or start a sequence.
std::string WithoutControls(std::string_view text);

// A name cut to a field of width columns, its control bytes blanks. The door
// shows code page 437, one byte to a column, so every byte counts one column:
// the bytes of a UTF-8 name are so many characters of code page 437, shown
// one by one whatever the caller's terminal.
std::string FitName(std::string_view name, std::size_t width = kNameWidth);

}  // namespace zandor
