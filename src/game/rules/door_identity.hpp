// The door's identity and its settings when none are given.
#pragma once

#include <cstdint>
#include <string_view>

namespace zandor {

inline constexpr std::string_view kDoorTitle = "Zandor Cards";
inline constexpr std::string_view kDoorVersion = " " ZANDOR_VERSION;
inline constexpr std::string_view kDoorAbbrev = "ZDR";
inline constexpr std::int16_t kKeyboardTimeout = 240;
inline constexpr std::string_view kAuthorCredit = "Orrin Vaskel";

// Settings used when local mode names no configuration file, or the file
// has no settings lines.
inline constexpr std::string_view kDefaultDeckLimit = "3";
inline constexpr std::string_view kDefaultStartCredits = "100";

}  // namespace zandor
