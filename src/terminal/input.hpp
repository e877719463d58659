// The caller's input: a question asked, the heartbeat's events fed to its
// line editor, and what the sysop starts over it taking the keys meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "record/caller_info.hpp"
#include "terminal/answer.hpp"
#include "terminal/heartbeat.hpp"

namespace zandor {

class Output;
class TimeWatch;

// What the sysop starts in the middle of a question (a chat, the pause after
// the shell) and what takes the keys until it is over. The question under
// it keeps its own state and goes on afterwards.
class Interlude {
 public:
  virtual ~Interlude() = default;
  // A key from either side, before the sysop-key dispatcher sees it; true
  // once the interlude is over.
  virtual bool OnKey(const Event& key) = 0;
  // After the dispatcher has seen a sysop's key; true once it is over.
  virtual bool AfterSysopKey(const Event& key) = 0;
  virtual bool Chatting() const { return false; }
};

class Input {
 public:
  // Every sysop key goes to sysopKeys, the dispatcher installed over the
  // terminal, when it is set.
  Input(CallerInfo& caller, Output& output, Heartbeat& heartbeat, TimeWatch& timeWatch,
        const std::function<void(int keyCode)>& sysopKeys)
      : caller_(caller),
        output_(output),
        heartbeat_(heartbeat),
        timeWatch_(timeWatch),
        sysopKeys_(sysopKeys) {}
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Waits for the caller's answer. Sysop keys pressed meanwhile are acted on,
  // and a chat or shell they start runs to its end first.
  [[nodiscard]] Answer GetInput(const AnswerStyle& answer = {});
  // Character 0 and a scan code as one number: first + 256 * second.
  static int KeyCode(std::string_view key);
  // Something the sysop started that takes the keys from now on, over the
  // question being asked.
  void BeginInterlude(std::unique_ptr<Interlude> interlude);
  bool ChatActive() const;

 private:
  // A key for the interlude on top, and a sysop's key for the dispatcher
  // after it.
  void ToInterlude(const Event& key);

  CallerInfo& caller_;
  Output& output_;
  Heartbeat& heartbeat_;
  TimeWatch& timeWatch_;
  const std::function<void(int keyCode)>& sysopKeys_;
  // What the sysop started over the question, the latest last.
  std::vector<std::unique_ptr<Interlude>> interludes_;
  // The last answer ran out of time: a question asked again goes on
  // counting the caller's idle time instead of starting it afresh.
  bool lastAnswerTimedOut_ = false;
};

}  // namespace zandor
