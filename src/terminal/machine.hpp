// The machine the door runs on, as every part of the terminal reaches it.
#pragma once

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/link.hpp"

namespace zandor {

class ScriptRunner;
class Shell;
class StopSignals;

struct Platform {
  Clock& clock;
  Console& console;
  Link& link;
  const StopSignals* stopSignals = nullptr;
  // The sysop's shell key does nothing without one.
  Shell* shell = nullptr;
  // The month's reset script runs through it; without one none runs.
  ScriptRunner* scripts = nullptr;
};

}  // namespace zandor
