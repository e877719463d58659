// What a caller meets first: the ANSI question, the locks check, the opening
// picture.
#pragma once

#include "bbs/door.hpp"
#include "game/store/game_store.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

// A caller without ANSI is asked whether to go on; N (or no answer) ends the
// door.
void AskToContinueWithoutAnsi(Terminal& term, BbsLink& bbs);
// At start-up, before the first shared file is touched: a directory whose
// locks do not work (a network share without a lock service) would let
// nodes overwrite each other's files, so the door does not play there. The
// caller is told, TESSLY.ERR says why, and the door ends through the error
// trap.
void CheckSharedLock(Terminal& term, const GameStore& store);
// The next of the opening pictures open0.ans ... open9.ans, by open.fil.
void ShowOpeningScreen(Terminal& term, GameStore& store);

}  // namespace zandor
