// Door start-up: the command tail, the configuration file, the drop file and
// the line to the caller.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "platform/escape_parser.hpp"
#include "platform/stop_signals.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

std::string LeadingBlanksRemoved(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

// Place numbers reported by the start-up trap: which step failed.
constexpr int kPlaceCommandTail = 1;
constexpr int kPlaceConfiguration = 2;
constexpr int kPlaceDropFile = 3;
constexpr int kPlacePort = 4;

constexpr std::int64_t kFailureWaitMs = 4000;

}  // namespace

std::string ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string DropFilePathOfLine(std::string_view line, const Environment& environment) {
  struct Placeholder {
    std::string_view mark;
    const char* variable;
  };
  static constexpr Placeholder kPlaceholders[] = {
      {"%PCBDRIVE%", "PCBDRIVE"},
      {"%PCBDIR%", "PCBDIR"},
      {"%PCBNODE%", "PCBNODE"},
      {"%WCNODEID%", "WCNODEID"},
  };
  std::string path = TrimBlanks(line);
  for (const Placeholder& p : kPlaceholders) {
    const auto at = UpperCase(path).find(p.mark);
    if (at != std::string::npos) path.replace(at, p.mark.size(), environment(p.variable));
  }
  return path;
}

BbsLink::BbsLink(Terminal& terminal, std::string commandTail)
    : term_(terminal),
      caller_(terminal.caller()),
      commandTail_(UpperCase(LeadingBlanksRemoved(commandTail))) {
  // The first word as written: the switches are upper case, the path is not.
  configPath_ = TrimBlanks(LeadingBlanksRemoved(commandTail));
  configPath_.erase(std::min(configPath_.find(' '), configPath_.size()));
  term_.exitHandler = [this](ExitMode mode) { DoorExit(mode); };
}

bool BbsLink::LocalRequested() const { return TailAsksLocal(commandTail_); }

void BbsLink::LocalPrint(std::string_view text, bool lineEnd) {
  Console& console = term_.platform().console;
  console.Write(text);
  if (lineEnd) console.LineEnd();
}

void BbsLink::WaitOrKey(std::int64_t ms, bool keyEnds) {
  Console& console = term_.platform().console;
  Clock& clock = term_.platform().clock;
  const StopSignals* stops = term_.platform().stopSignals;
  const std::int64_t until = clock.MonotonicMs() + ms;
  for (std::int64_t left = ms; left > 0; left = until - clock.MonotonicMs()) {
    if (stops != nullptr && stops->Pending() != 0) return;
    if (keyEnds && !console.PollKey().empty()) return;
    const WaitSource* keys = keyEnds ? &console : nullptr;
    clock.WaitForInput({keys, stops}, left);
  }
}

void BbsLink::StartUpTrap(const DoorError& e, int place) {
  Console& console = term_.platform().console;
  console.SetColour(7, 0);
  console.ClearWindow();
  LogError(e.code, e.place != 0 ? e.place : place, e.shown, e.forCaller);
}

void BbsLink::StartUpBanner(std::string_view message) {
  ErrorBanner();
  term_.platform().console.SetColour(15, 0);
  LocalPrint(message, true);
  TellCaller({message});
  StartUpDelay(3);
  AppendErrorLog(kErrNoConfigurationNamed, kPlaceCommandTail, message);
  EndAfterFailure();
}

void BbsLink::ShowFailure(std::string_view message, std::string_view detail) {
  Console& console = term_.platform().console;
  console.SetWindow(1, kScreenRows);
  console.SetColour(7, 0);
  console.ClearWindow();
  console.Beep();
  console.SetColour(12, 0);
  console.MoveCursor(19, 20);
  console.Write(message);
  if (!detail.empty()) {
    // The sysop's own screen: what went wrong, in the words of the part that
    // failed, cut to the row.
    console.SetColour(7, 0);
    console.MoveCursor(21, 1);
    console.Write(Printable(detail, 79));
  }
  WaitOrKey(kFailureWaitMs);
}

void BbsLink::ConfigurationError() {
  Console& console = term_.platform().console;
  console.Beep();
  console.SetColour(15, 0);
  console.LineEnd();
  LocalPrint("Configuration error!  You must specify the path to one of the following:", true);
  LocalPrint("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,", true);
  LocalPrint("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS", true);
  TellCaller({"Configuration error!  You must specify the path to one of the following:",
              "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
              "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"});
  StartUpDelay(3);
  // The end of the path is what names a format; that is what the log keeps.
  const std::string& path = caller_.dropFilePath;
  const std::string end = path.size() > 160 ? "..." + path.substr(path.size() - 160) : path;
  AppendErrorLog(kErrUnknownDropFile, kPlaceConfiguration, "no drop-file name at the end of " + end);
  EndAfterFailure();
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
  c.logonTime = HoursMinutesText(now);
  c.logonMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
  const std::string date = DateText(now);  // mm-dd-yyyy
  c.lastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  c.baudRate = LineRate::Local();
  c.lockedRate = LineRate::Local();
  c.ansi = true;
  c.colour = true;
}

void BbsLink::ReadConfigurationLines() {
  CallerInfo& c = caller_;
  try {
    configFile_ = files::TextReader(configPath_);
  } catch (DoorError& e) {
    // Which file it was, as the command line named it, and why.
    e.shown = "configuration file " + (e.shown.empty() ? configPath_ : e.shown);
    if (!e.forCaller.empty()) e.forCaller = "configuration file " + e.forCaller;
    throw;
  }
  c.dropFilePath = DropFilePathOfLine(configFile_.ReadLineOrFail(), environment_);
  c.bbsName = TrimBlanks(configFile_.ReadLineOrFail());
  c.sysopFirstName = TrimBlanks(configFile_.ReadLineOrFail());
  c.sysopLastName = TrimBlanks(configFile_.ReadLineOrFail());
  c.sysopName = c.sysopFirstName + " " + c.sysopLastName;
}

void BbsLink::ReadDropFile() {
  CallerInfo& c = caller_;
  c.dropFileType = DropFileTypeOfPath(c.dropFilePath);
  if (c.dropFileType == kDropNone) ConfigurationError();
  if (c.dropFileType == kDropGtuserBbs) {
    // GTUSER.BBS names neither port nor node; the sysop's two extra lines
    // do, and a file that ends before them means port 1, node 1.
    std::string line;
    const std::int16_t port = configFile_.ReadLine(line) ? Int16OfText(line) : 0;
    const std::int16_t node = configFile_.ReadLine(line) ? Int16OfText(line) : 0;
    c.comPort = port < 1 ? std::int16_t{1} : port;
    c.nodeNumber = node < 1 ? std::int16_t{1} : node;
  }
  DropFileContext context{term_.platform().clock.Now(), std::nullopt};
  const std::string pcbDat = environment_("PCBDAT");
  if (!pcbDat.empty()) context.pcbDat = pcbDat;
  try {
    dropFile_.Read(c, context);
    dropFileRead_ = true;
  } catch (const DropFileUnreadable& unreadable) {
    TellCaller({"Error reading System File!!"});
    ShowFailure("Error reading System File!!", unreadable.words);
    LogError(unreadable.code, unreadable.place, unreadable.words, unreadable.forCaller);
  } catch (const PcboardSysUnreadable& unreadable) {
    Console& console = term_.platform().console;
    console.Beep();
    console.SetColour(15, 0);
    LocalPrint("Error reading PCBOARD.SYS", true);
    TellCaller({"Error reading PCBOARD.SYS"});
    WaitOrKey(kFailureWaitMs);
    AppendErrorLog(kErrPcboardSysUnreadable, kPlaceUsersSys,
                   "missing or shorter than one record: " + unreadable.path);
    EndAfterFailure();
  }
}

void BbsLink::ChooseDoor32Link() {
  CallerInfo& c = caller_;
  Link& link = term_.platform().link;
  // BBS packages disagree on these lines (comm type 0 beside a live socket,
  // 2 beside -1): a descriptor is taken only when the comm type names its
  // kind and the link finds it open as that kind. Standard input counts for
  // telnet, where only a socket is taken, but never as a serial line: there
  // it may well be the sysop's own terminal.
  bool adopted = false;
  if (c.commHandle >= 0 && c.commType == kCommTelnet) {
    adopted = link.Adopt(HandleKind::kTelnet, c.commHandle);
  } else if (c.commHandle > 0 && c.commType == kCommSerial) {
    adopted = link.Adopt(HandleKind::kSerial, c.commHandle);
  }
  if (!adopted && !c.useFossil) {
    // No line to the caller that the door could use: the sysop plays locally.
    c.baudRate = LineRate::Local();
    c.comPort = 0;
    return;
  }
  // No port number in DOOR32.SYS; "/FD" alone means the BBS's standard
  // input/output, opened as the FOSSIL port of the other formats.
  c.comPort = 1;
  // A remote call shown as LOCAL (or as 0 baud) would be taken for a local
  // one: the status line gets a speed any connection of today reaches.
  if (ValueOfText(c.baudRate.Text()) == 0.0) c.baudRate = LineRate::Speed("38400");
}

void BbsLink::OpenPort(bool localLogon) {
  CallerInfo& c = caller_;
  Link& link = term_.platform().link;
  try {
    c.fossilStatus = link.Open({.port = c.comPort, .fossil = c.useFossil, .irq = c.irq});
  } catch (const DoorError& e) {
    // The sysop needs to know it was the line to the caller, and why, before
    // the error screen replaces it.
    ShowFailure("Error opening the line to the caller!!", e.detail);
    LogError(e.code, e.place != 0 ? e.place : kPlacePort);
  }
  if (c.useFossil && c.fossilStatus != kFossilSignature && localLogon) {
    // A local logon with nothing on standard input/output: the sysop plays
    // on the local screen, as the drop file said.
    c.localMode = true;
    return;
  }
  if (c.useFossil && c.fossilStatus != kFossilSignature) {
    // No connection on standard input/output, so no caller to tell: the
    // sysop's screen and the log say it.
    term_.ClearScreen(0);
    term_.DisplayText(
        "Fossil driver not initialized!",
        {.fg = 12, .blink = true, .row = 10, .col = 1, .lineEnd = true, .centre = true});
    StartUpDelay(5);
    AppendErrorLog(kErrNoCallerLine, kPlacePort,
                   "standard input/output is no connection to a caller");
    DoorExit(ExitMode::kGoodbye);
  }
  lineOpen_ = true;
  link.SetCarrierHandler([this] { term_.CarrierLost(); });
}

void BbsLink::DoorStart() {
  CallerInfo& c = caller_;
  int place = kPlaceCommandTail;
  try {
    c.timeAdjust = 0;
    const LocalTime now = term_.platform().clock.Now();
    c.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    c.idleSince = term_.TimeOfDaySeconds();
    term_.cursorRow = 1;
    term_.cursorCol = 1;

    const std::string& tail = commandTail_;
    c.commandLine = tail;
    c.useFossil = TailAsksFossil(tail);
    term_.platform().link.SetPlainSocket(TailAsksPlainSocket(tail));
    c.irq = TailIrq(tail, environment_("IRQ"));
    const auto blank = c.commandLine.find(' ');
    if (blank != std::string::npos) c.commandLine.erase(blank);

    if (LocalRequested()) {
      SetLocalModeValues();
    } else {
      c.commandLine = TrimBlanks(c.commandLine);
      if (c.commandLine.empty()) StartUpBanner("No Configuration file has been specified!");
      place = kPlaceConfiguration;
      ReadConfigurationLines();
      place = kPlaceDropFile;
      ReadDropFile();
      if (c.dropFileType == kDropDoor32Sys) ChooseDoor32Link();
    }

    if (c.firstName.empty()) {
      const auto space = c.fullName.find(' ');
      if (space != std::string::npos) c.firstName = c.fullName.substr(0, space);
    }
    c.localMode = c.baudRate.IsLocal();
    // "/FD" puts the caller on standard input/output whatever port the drop
    // file names. One that says local logon (port 0) is how a BBS on Linux
    // starts the door for the sysop at its own terminal, and how some write
    // it for every node: either way the person is on that connection, so
    // the call is played there. What the drop file said stays in the record
    // for the write-back. The sysop keys stay with the local keyboard: a
    // drop file cannot turn the caller's line into the sysop's console.
    const bool localLogon = c.localMode && c.useFossil && !LocalRequested();
    if (localLogon) c.localMode = false;
    term_.StatusLine();
    const ScreenCells& cells = term_.platform().console.Cells();
    term_.cursorRow = static_cast<std::int16_t>(std::min(cells.CursorRow(), kOutputRows));
    term_.cursorCol = static_cast<std::int16_t>(cells.CursorCol());
    place = kPlacePort;
    if (!c.localMode) OpenPort(localLogon);
  } catch (const DoorError& e) {
    StartUpTrap(e, place);
  }
}

void BbsLink::DetectAnsi() {
  CallerInfo& c = caller_;
  if (c.localMode) {
    c.ansi = true;
    return;
  }
  Link& link = term_.platform().link;
  const Clock& clock = term_.platform().clock;
  // The answer is read as bytes only while it is asked for.
  const CursorReportListening listening(link);
  for (int attempt = 0; attempt < 2; ++attempt) {
    link.PurgeInput();
    link.Send("\x1b[6n");
    // Each try listens for two seconds, but is over as soon as the whole
    // answer is in, up to the letter that ends it, so that nothing of
    // it is left over to be read as the caller's first key.
    const std::int64_t end = clock.MonotonicMs() + Terminal::DelayMs(2);
    CursorReportReader answer;
    while (!answer.SequenceEnded() && term_.WaitForCaller(end - clock.MonotonicMs())) {
      while (link.CharWaiting() && !answer.SequenceEnded()) {
        answer.Feed(static_cast<unsigned char>(link.ReadChar()));
      }
    }
    while (!answer.SequenceEnded() && link.CharWaiting()) {
      answer.Feed(static_cast<unsigned char>(link.ReadChar()));
    }
    // A terminal whose answer was cut short still began one.
    if (answer.SequenceBegun()) {
      c.ansi = true;
      link.PurgeInput();
      return;
    }
  }
}

}  // namespace zandor
