// Repainting a screen from a copy of its cells: the caller's after a chat,
// the shell or a garbled line, the sysop's when the local display comes back.
#pragma once

#include "platform/console.hpp"
#include "platform/screen_cells.hpp"
#include "record/caller_info.hpp"

namespace zandor {

class Output;

class Redraw {
 public:
  Redraw(Console& console, CallerInfo& caller, Output& output)
      : console_(console), caller_(caller), output_(output) {}
  Redraw(const Redraw&) = delete;
  Redraw& operator=(const Redraw&) = delete;

  // Makes rows 1 to 23 of the caller's screen show saved again, colours and
  // cursor included; the rows below are cleared. Without ANSI there is no way
  // to place text: the rows down to saved's cursor are sent as text.
  void RepaintCaller(const ScreenCells& saved);
  // The caller's screen again from what it was sent.
  void RepaintCaller();
  // Rows 1 to 23 of the local screen from saved, when the local screen is on;
  // the local cursor goes to the shared cursor.
  void RepaintLocal(const ScreenCells& saved);

 private:
  Console& console_;
  CallerInfo& caller_;
  Output& output_;
};

}  // namespace zandor
