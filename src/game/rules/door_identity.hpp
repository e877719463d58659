// The door's identity.
#pragma once

#include <cstdint>
#include <string_view>

namespace zandor {

inline constexpr std::string_view kDoorTitle = "Zandor Cards";
inline constexpr std::string_view kDoorVersion = " " ZANDOR_VERSION;
inline constexpr std::string_view kDoorAbbrev = "ZDR";
inline constexpr std::int16_t kKeyboardTimeout = 240;
inline constexpr std::string_view kAuthorCredit = "Orrin Vaskel";

}  // namespace zandor
