// One answer being typed: the prompt, the echo, backspace, word wrap and the
// length limit. It is fed keys and says when the answer is complete.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record/caller_info.hpp"
#include "terminal/answer.hpp"
#include "terminal/heartbeat.hpp"

namespace zandor {

class Output;

class LineEditor {
 public:
  // Shows the prompt; the answer starts after it. The heartbeat is told of
  // the new answer, and keeps the caller's Enter after one complete by its
  // length.
  LineEditor(Output& output, Heartbeat& heartbeat, CallerInfo& caller, const AnswerStyle& style);

  // A key from either side; true once the answer is complete (Enter, or its
  // length reached). Keys that are no characters are ignored.
  bool OnKey(const Event& key);
  // Ends the line if the answer asks for it and gives the whole answer.
  Answer Finish();

 private:
  std::size_t Length() const { return total_ + row_.size(); }
  void Erase();
  void Type(char typed);
  void WrapAtRightEdge();
  void RejoinLineAbove();

  Output& output_;
  Heartbeat& heartbeat_;
  CallerInfo& caller_;
  AnswerStyle style_;
  // The row being typed; rows that word wrap has finished are in lines_. The
  // store grows as far as an answer does: a chat line or an unlimited answer
  // may run over many rows, and the door's bound on any answer limits it.
  std::string row_;
  std::vector<std::string> lines_;
  std::size_t total_ = 0;  // characters in lines_
  int startCol_ = 1;       // where the answer's first character goes
};

}  // namespace zandor
