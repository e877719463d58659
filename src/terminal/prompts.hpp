// Pauses, the yes/no question and the screen files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "record/caller_info.hpp"
#include "terminal/answer.hpp"
#include "terminal/machine.hpp"

namespace zandor {

class Input;
class Output;
class StatusRows;
class TimeWatch;

// A question answered with Y or N in either case.
struct YesNoQuestion {
  AnswerStyle style;
  // What Enter alone means; without it Enter asks again.
  std::optional<bool> onEnter = std::nullopt;
  // Any key but Y and N means what Enter means, instead of asking again.
  bool otherKeysAsEnter = false;
  // The answer time running out asks again, instead of ending the question.
  bool askAgainAfterTimeOut = true;
};
enum class YesNo { kYes, kNo, kTimedOut };

struct AnsiFileStyle {
  bool clearFirst = false;
  bool pauseAtEnd = false;
};

struct SendFileStyle {
  // The caller (Q, X or a blank) or the sysop (any key) may cut it short.
  bool stoppable = true;
};

class Prompts {
 public:
  Prompts(Platform& platform, CallerInfo& caller, Output& output, StatusRows& statusRows,
          Input& input, TimeWatch& timeWatch)
      : platform_(platform),
        caller_(caller),
        output_(output),
        statusRows_(statusRows),
        input_(input),
        timeWatch_(timeWatch) {}
  Prompts(const Prompts&) = delete;
  Prompts& operator=(const Prompts&) = delete;

  // The pause's prompt on row 23; the cursor before it is given back for
  // EndPause.
  struct PauseMark {
    std::int16_t row;
    std::int16_t col;
  };
  PauseMark BeginPause();
  void EndPause(PauseMark mark);
  Answer PressEnter();
  // "E" stops the paging.
  Answer ContinueOrExit();
  // Asks until the answer is Y or N (or the time runs out, if that ends it).
  YesNo AskYesNo(const YesNoQuestion& question);
  void SendFile(std::string_view fileName, const SendFileStyle& style = {});
  // A text screen paged at 21 lines, or a positioned screen sent whole.
  void ShowAnsiFile(std::string_view fileName, const AnsiFileStyle& style = {});
  // "File not found!" with a bell, then a two-second wait.
  void ReportMissingFile();

 private:
  Platform& platform_;
  CallerInfo& caller_;
  Output& output_;
  StatusRows& statusRows_;
  Input& input_;
  TimeWatch& timeWatch_;
};

}  // namespace zandor
