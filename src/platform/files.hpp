// Files of the door directory and of the BBS, for code that uses several of
// their parts. Each part has a header of its own:
//   file_paths.hpp   where a file is: case-blind resolution of DOS names;
//   file_writes.hpp  whole-file rewrites that survive a crash, appends,
//                    removals, and the sweep of a killed door's temporaries;
//   file_reads.hpp   whole-file and line reads, and fixed-length records;
//   dir_lock.hpp     the directory lock and the one-holder lock files;
// and file_calls.hpp has what they share, among it the ChangeWatcher that
// hears of every change they make.
#pragma once

#include "platform/dir_lock.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_paths.hpp"
#include "platform/file_reads.hpp"
#include "platform/file_writes.hpp"
