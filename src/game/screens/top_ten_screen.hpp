// The caller's look at the month's top ten.
#pragma once

#include <string>
#include <string_view>

#include "game/store/game_store.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

enum class TopTenOffer { kAsk, kShowAtOnce };

// Shows the plain bulletin, after asking whether the caller wants it when
// offer says so, then on a league board that holds the hub's standings the
// league's top ten. bulletinName is where it was written this call; the
// data file, when there is one, says where it is.
void ShowTopTen(Terminal& term, GameStore& store, std::string& bulletinName, TopTenOffer offer);

}  // namespace zandor
