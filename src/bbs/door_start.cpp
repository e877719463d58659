// Door start-up: the command tail, the configuration file and the caller.
#include <string>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

std::string LeadingBlanksRemoved(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

// Place numbers reported by the start-up trap.
constexpr int kPlaceCommandTail = 1;

}  // namespace

BbsLink::BbsLink(Terminal& terminal, std::string commandTail)
    : term_(terminal),
      caller_(terminal.caller()),
      commandTail_(UpperCase(LeadingBlanksRemoved(commandTail))) {
  term_.exitHandler = [this](std::string_view mode) { DoorExit(mode); };
}

bool BbsLink::LocalRequested() const {
  return commandTail_.find("LOCAL") != std::string::npos;
}

void BbsLink::LocalPrint(std::string_view text, bool lineEnd) {
  Console& console = term_.platform().console;
  console.Write(text);
  if (lineEnd) console.LineEnd();
}

void BbsLink::StartUpTrap(const DoorError& e, int place) {
  Console& console = term_.platform().console;
  console.SetColour(7, 0);
  console.ClearWindow();
  LogError(e.code, e.place != 0 ? e.place : place);
}

void BbsLink::StartUpBanner(std::string_view message) {
  ErrorBanner();
  term_.platform().console.SetColour(15, 0);
  LocalPrint(message, true);
  term_.Delay(3);
  throw DoorEnd{};
}

void BbsLink::SetLocalModeValues() {
  CallerInfo& c = caller_;
  const LocalTime now = term_.platform().clock.Now();
  c.fullName = "SysOp";
  c.firstName = "SysOp";
  c.timeLeft = 999;
  c.timesOn = 1;
  c.bbsName = "Local";
  c.comPort = 1;
  c.nodeNumber = 1;
  c.localMode = true;
  c.localDisplay = true;
  const std::string hhmm = TimeText(now).substr(0, 5);
  c.logonTime = hhmm;
  c.logonMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
  const std::string date = DateText(now);  // mm-dd-yyyy
  c.lastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  c.baudRate = "LOCAL";
  c.lockedRate = "LOCAL";
  c.ansi = true;
  c.colour = true;
}

void BbsLink::DoorStart() {
  CallerInfo& c = caller_;
  try {
    c.timeAdjust = 0;
    const LocalTime now = term_.platform().clock.Now();
    c.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    c.idleSince = term_.TimeOfDaySeconds();
    term_.cursorRow = 1;
    term_.cursorCol = 1;

    const std::string& tail = commandTail_;
    c.commandLine = tail;
    c.useFossil = tail.find("/FD") != std::string::npos;
    if (tail.find('/') != std::string::npos || tail.find('*') != std::string::npos) {
      if (tail.find("%IRQ%") != std::string::npos) {
        const char* irq = std::getenv("IRQ");
        c.irq = Int16OfText(irq != nullptr ? irq : "");
      } else {
        const auto slash = tail.find('/');
        const std::string two = slash != std::string::npos ? tail.substr(slash + 1, 2)
                                                           : tail.substr(0, 2);
        c.irq = Int16OfText(two);
      }
    }
    const auto blank = c.commandLine.find(' ');
    if (blank != std::string::npos) c.commandLine.erase(blank);

    if (LocalRequested()) {
      SetLocalModeValues();
    } else {
      c.commandLine = TrimBlanks(c.commandLine);
      if (c.commandLine.empty()) StartUpBanner("No Configuration file has been specified!");
      // Calls from a BBS (the drop-file readers and the links to the
      // caller) are not part of this build yet: say so plainly instead of
      // pretending to serve a caller we cannot reach.
      StartUpBanner("This build runs in LOCAL mode only: add LOCAL to the command line.");
    }

    if (c.firstName.empty()) {
      const auto space = c.fullName.find(' ');
      if (space != std::string::npos) c.firstName = c.fullName.substr(0, space);
    }
    c.localMode = c.baudRate == "LOCAL";
    term_.StatusLine();
    const ScreenCells& cells = term_.platform().console.Cells();
    term_.cursorRow = static_cast<std::int16_t>(cells.CursorRow() > 23 ? 23 : cells.CursorRow());
    term_.cursorCol = static_cast<std::int16_t>(cells.CursorCol());
  } catch (const DoorError& e) {
    StartUpTrap(e, kPlaceCommandTail);
  }
}

void BbsLink::DetectAnsi() {
  CallerInfo& c = caller_;
  if (c.localMode) {
    c.ansi = true;
    return;
  }
  Link& link = term_.platform().link;
  for (int attempt = 0; attempt < 2; ++attempt) {
    link.PurgeInput();
    link.Send("\x1b[6n");
    term_.Delay(2);
    while (link.CharWaiting() != 0) {
      if (link.ReadChar() == '[') {
        c.ansi = true;
        link.PurgeInput();
        return;
      }
    }
  }
}

}  // namespace zandor
