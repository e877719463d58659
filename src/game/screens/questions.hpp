// The questions the game asks, each written once: the screens ask them and
// the tests type at the same ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/screens/number_text_on_screen.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

// Every question of the game gives the caller three minutes.
inline constexpr std::int32_t kAnswerSeconds = 180;

// The wager on the play screen, up to the caller's credits. It holds its
// prompt, so it is asked as it is made: term.GetInput(WagerQuestion(credits)).
class WagerQuestion {
 public:
  explicit WagerQuestion(std::int16_t credits, std::int32_t answerSeconds = kAnswerSeconds)
      : prompt_("Enter Wager (0-" + Str(credits) + "):"),
        style_{.timeout = answerSeconds,
               .echoFg = 15,
               .echoBg = 5,
               .prompt = prompt_,
               .promptFg = 14,
               .promptBg = 5,
               .row = 22,
               .col = 1} {}
  WagerQuestion(const WagerQuestion&) = delete;
  WagerQuestion& operator=(const WagerQuestion&) = delete;
  operator const AnswerStyle&() const { return style_; }

 private:
  std::string prompt_;
  AnswerStyle style_;
};

// The calendar's day of the month: two keys at most.
inline constexpr AnswerStyle kDayQuestion{.maxLen = 2,
                                          .timeout = kAnswerSeconds,
                                          .echoFg = 15,
                                          .echoBg = 5,
                                          .prompt = "Select the day you wish to play:",
                                          .promptFg = 0,
                                          .promptBg = 5,
                                          .row = 22,
                                          .col = 24};

// A caller without ANSI: Enter goes on, and no answer ends the call.
inline constexpr YesNoQuestion kContinueWithoutAnsiQuestion{
    .style = {.maxLen = 1,
              .timeout = kAnswerSeconds,
              .echoFg = 14,
              .prompt = "Do you wish to continue (^Y/n^) ",
              .promptFg = 15,
              .promptBg = 5,
              .row = 2,
              .col = 1},
    .onEnter = true,
    .askAgainAfterTimeOut = false};

// A yes/no key on the calendar's row 22, not shown, in the calendar's colours.
constexpr AnswerStyle CalendarKey(std::string_view prompt, int col) {
  return {.maxLen = 1,
          .timeout = kAnswerSeconds,
          .echo = false,
          .echoFg = 15,
          .echoBg = 5,
          .prompt = prompt,
          .promptFg = 15,
          .promptBg = 5,
          .row = 22,
          .col = col};
}

// Enter says no.
inline constexpr YesNoQuestion kInstructionsQuestion{
    .style = CalendarKey("Do you wish to read the instructions (^y/N^)", 18), .onEnter = false};

// Only Y or N will do.
inline constexpr YesNoQuestion kAnotherDayQuestion{
    .style = CalendarKey("Do you wish to play another day? (Y/N) ", 1)};

// Asked after the text in front of it: anything but N shows the list.
inline constexpr YesNoQuestion kTopTenQuestion{
    .style = {.maxLen = 1}, .onEnter = true, .otherKeysAsEnter = true};

}  // namespace zandor
