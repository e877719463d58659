// The orderly end: goodbye, the drop file back to the BBS, the port closed.
#include <cmath>
#include <string>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

// Blanks that centre a plain-text line the way the goodbye has always been
// centred for callers without ANSI: measured on the upper-cased phrase.
int PlainIndent(std::string_view measured) {
  const std::size_t length = measured.size() > 78 ? 78 : measured.size();
  return static_cast<int>(std::nearbyint((80.0 - static_cast<double>(length)) / 2.0));
}

}  // namespace

void BbsLink::DoorExit(ExitMode mode) {
  // Anything that fails on the way out must not start a second exit.
  if (exiting_) throw DoorEnd{};
  exiting_ = true;
  CallerInfo& c = caller_;
  Link& link = term_.platform().link;
  // A caller who hangs up during the goodbye still gets the drop file back.
  link.SetCarrierHandler(nullptr);
  configFile_.Close();

  if (LocalRequested()) {
    Console& console = term_.platform().console;
    console.LineEnd();
    console.Write("Returning you to DOS");
    console.LineEnd();
  } else {
    try {
      if (mode == ExitMode::kGoodbye) {
        term_.NewLines(1);
        const std::string thanks = "Thank you for using ^" + c.doorTitle + "^";
        if (c.ansi) {
          term_.DisplayText(thanks, {.fg = 14, .lineEnd = true, .centre = true, .codes = true});
        } else {
          const int n = PlainIndent("Thank YOU FOR USING " + c.doorTitle);
          term_.DisplayText(std::string(static_cast<std::size_t>(n), ' ') + thanks,
                            {.fg = 14, .lineEnd = true, .codes = true});
        }
        term_.NewLines(1);
        const std::string bbs = TrimBlanks(c.bbsName);
        const std::string wait = "Please wait while |" + bbs + "| reloads.";
        if (c.ansi) {
          term_.DisplayText(wait, {.fg = 11, .centre = true, .codes = true});
        } else {
          const int n = PlainIndent("PLEASE WAIT WHILE " + bbs + " RELOADS.");
          term_.DisplayText(std::string(static_cast<std::size_t>(n), ' ') + wait,
                            {.fg = 11, .codes = true});
        }
        term_.DisplayText(" ", {.lineEnd = true});
      }
      // Only a drop file read whole goes back: a reader that failed half-way
      // has already set the type, and what it left in the record must not
      // overwrite the BBS's file.
      if (!dropFileRead_) {
        Console& console = term_.platform().console;
        ErrorBanner();
        console.SetColour(15, 0);
        console.Write("Error writing System File!!");
        console.LineEnd();
        term_.Delay(4);
      } else if (DropFile::HasWriter(c.dropFileType)) {
        dropFile_.Write(c, term_.platform().clock.Now());
      }
    } catch (const DoorError& e) {
      exiting_ = false;
      LogError(e.code, e.place);
    }
  }
  if (!c.localMode) link.Close();
  throw DoorEnd{};
}

}  // namespace zandor
