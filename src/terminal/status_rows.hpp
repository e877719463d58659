// The sysop's rows 24 and 25: the status area with the time bookkeeping
// behind it, or the key help in its place. The caller never sees them.
#pragma once

#include <string>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "record/caller_info.hpp"

namespace zandor {

struct Cursor;

class StatusRows {
 public:
  // The local cursor goes back to the shared cursor after each drawing.
  StatusRows(Clock& clock, Console& console, CallerInfo& caller, const Cursor& cursor)
      : clock_(clock), console_(console), caller_(caller), cursor_(cursor) {}
  StatusRows(const StatusRows&) = delete;
  StatusRows& operator=(const StatusRows&) = delete;

  // The minutes used and left brought up to now, and the status drawn when
  // the local screen is on.
  void StatusLine();
  // The key help when the status is shown, and the status back.
  void HelpLine();
  // The key help, drawn again if it is shown already.
  void ShowHelpLine();
  bool HelpLineShown() const { return helpLineShown_; }

 private:
  std::string DrawStatusRows(const LocalTime& now) const;

  Clock& clock_;
  Console& console_;
  CallerInfo& caller_;
  const Cursor& cursor_;
  bool helpLineShown_ = false;
};

}  // namespace zandor
