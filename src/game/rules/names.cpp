#include "game/rules/names.hpp"

#include <algorithm>

#include "record/name_fit.hpp"

namespace zandor {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string PlayerName(std::string_view fullName) { return FitName(fullName, kNameWidth); }

void NameCase(std::string& name) {
  bool inWord = false;
  for (char& c : name) {
    if (!IsLetter(c)) {
      inWord = false;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    c = inWord ? lower : static_cast<char>(lower & ~0x20);
    inWord = true;
  }
  const bool numeral = name.ends_with(" Ii") || name.ends_with(" Iii") || name.ends_with(" Iv");
  if (numeral && std::count(name.begin(), name.end(), ' ') >= 2) {
    for (std::size_t i = name.rfind(' ') + 1; i < name.size(); ++i) {
      name[i] = static_cast<char>(name[i] & ~0x20);
    }
  }
}

std::string ShownName(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ') + 1;  // 0 for all blanks
  std::string shown(name.substr(0, end));
  NameCase(shown);
  return shown + std::string(name.substr(end));
}

}  // namespace zandor
