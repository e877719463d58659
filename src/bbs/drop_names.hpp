// Which drop-file format a path names, and the node a DORINFOx.DEF name
// implies.
#pragma once

#include <cstdint>
#include <string_view>

#include "bbs/drop_types.hpp"

namespace zandor {

// The format named by the end of a drop-file path (upper case, as start-up
// leaves it; lower case is accepted too), kDropNone when it is none of them.
// A name DORINFO, a node mark, .DEF is always DORINFOx.DEF, as is any path
// whose last 12 characters contain DORINFO. When node is given it receives
// DorinfoNodeOfPath for DORINFOx.DEF and is left alone otherwise.
std::int16_t DropFileTypeOfPath(std::string_view upperPath, std::int16_t* node = nullptr);
// The node a DORINFOx.DEF name implies: the decimal number of the mark
// (DORINFO10.DEF is 10), a single letter A to Z counts 10 to 35, an empty or
// 0 mark is 1. Other names containing DORINFO keep the old rule: the eighth
// of the path's last 12 characters, 1 when that is not a digit from 1 up.
std::int16_t DorinfoNodeOfPath(std::string_view path);

}  // namespace zandor
