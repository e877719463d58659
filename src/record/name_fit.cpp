#include "record/name_fit.hpp"

namespace zandor {

std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
  }
  return out;
}

std::string FitName(std::string_view name, std::size_t width) {
  return WithoutControls(name.substr(0, width));
}

}  // namespace zandor
