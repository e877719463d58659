// The league's bulletins beside the board's own: LEAGUE.BUL, LEAGUE.ANS and
// LEAGUE.HTM in the folder of the plain top-ten bulletin, made from the
// standings the board holds.
#pragma once

#include <functional>
#include <string_view>

#include "game/rules/league_top_ten.hpp"
#include "game/store/league_board.hpp"
#include "league/standings.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"

namespace zandor {

// The league's top ten of a board's standings.
LeagueTopTen LeagueTopTenOf(const league::Standings& standings);

// The three bulletins of the standings board holds, rewritten when what
// they show has changed since they were written (the stamp aside) or one of
// them is missing; nothing before the board holds the hub's standings. Under
// the directory lock its caller holds. True when they were written.
bool WriteLeagueBulletins(std::string_view directory, const LeagueBoard& board,
                          const LocalTime& now);

// The same for the hub's merge job, which holds no lock of its own by then:
// under the lock of directory, for the month of its league.cfg. A problem
// is a DoorError.
bool WriteLeagueBulletins(std::string_view directory, files::LockWaiter& waiter, int month,
                          const LocalTime& now, const std::function<void(std::string_view)>& warn);

}  // namespace zandor
