// Callers' names as the game stores and shows them.
#pragma once

#include <string>
#include <string_view>

namespace zandor {

// The caller's name as the game stores it in the shared files and shows it
// to other callers (FitName): cut to the register's name field, so that the
// register, the champions and the top ten keep the same name, and a control
// byte a BBS let through (an escape sequence in a name) becomes a blank, so
// no name can drive another caller's terminal.
std::string PlayerName(std::string_view fullName);
// "ANNA O'HARA-LEE" -> "Anna O'Hara-Lee"; "FRED JONES III" -> "Fred Jones III".
void NameCase(std::string& name);
// A name as every screen shows it, by the rule the top ten has always
// written names with: "SysOp" and "SYSOP" both read "Sysop". The blanks
// that fill a stored field stay where they are.
std::string ShownName(std::string_view name);

}  // namespace zandor
