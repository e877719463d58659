// The programs the door starts and waits for: the sysop's own command
// interpreter, run on the local terminal, and the scripts the sysop leaves in
// the door directory (the month's reset script).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/wait_source.hpp"

namespace zandor {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the sysop's interactive shell and returns when the sysop leaves it:
  // its exit status, or -1 when it could not be started. The local console
  // must be suspended around the call (the shell needs a cooked terminal).
  virtual int RunInteractive() = 0;
};

// $SHELL, or /bin/sh when that is unset or will not start, on the
// controlling terminal (/dev/tty). The shell gets the terminal as its
// standard input, output and error and no other descriptor of the door's:
// when the caller's connection is the door's standard input/output, the
// shell must not be able to read or write it. It runs in a process group of
// its own in the terminal's foreground, so the sysop's Ctrl-C reaches the
// shell and not the door.
//
// A caller who hangs up while the sysop is in the shell must not keep the
// node: when one of the watches fires (the stop signals, the link's hang-up
// watch) the shell is hung up as a terminal would hang it up, and reaped.
class SystemShell final : public Shell {
 public:
  SystemShell() = default;
  explicit SystemShell(std::vector<const WaitSource*> hangupWatches)
      : watches_(std::move(hangupWatches)) {}
  int RunInteractive() override;

 private:
  std::vector<const WaitSource*> watches_;
};

class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  // Runs a script file (its path matched as every path is, without regard
  // to case; a bare name is of the current directory) and returns once it
  // has ended. A missing script, or a name that is no regular file, is not
  // an error: false, and nothing ran. True when it ran, whatever its exit
  // status.
  virtual bool Run(std::string_view scriptPath) = 0;
};

// The script runs with /bin/sh in the folder it is in, so that what it
// names by relative paths is beside it, and the door waits
// for it without listening to anything else. Its standard handles are
// /dev/null (the door's may be the caller's line: the script neither reads
// the caller's keys nor writes to the caller's screen) and it inherits no
// other descriptor of the door, so that a script that leaves something
// running keeps neither the directory lock nor the line. A fork or a wait
// that fails is a DoorError.
class SystemScriptRunner final : public ScriptRunner {
 public:
  bool Run(std::string_view scriptPath) override;
};

}  // namespace zandor
