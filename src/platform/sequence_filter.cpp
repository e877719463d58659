/*
 * Feeds each byte to a parser that outlives the call, copying text and controls at once and escape
 * sequences only when complete and accepted by ScreenUnderstands.
 */
#include "platform/sequence_filter.hpp"

#include "platform/screen_cells.hpp"

namespace zandor {

std::string SequenceFilter::Filter(std::string_view bytes) {
  using Event = EscapeParser::Event;
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const Event event = parser_.Feed(static_cast<unsigned char>(c));
    switch (event) {
      case Event::kPrint:
      case Event::kExecute:  // a control inside a sequence acts at once
        out += c;
        break;
      case Event::kEscDispatch:
      case Event::kCsiDispatch:
        if (ScreenUnderstands(event, parser_)) {
          // None of the sequence's own bytes were copied as they arrived, so it is rebuilt here:
          // "\x1b[", body "1;31", final 'm'.
          out += event == Event::kEscDispatch ? "\x1b" : "\x1b[";
          out += parser_.Body();
          out += static_cast<char>(parser_.Final());
        }
        break;
      default: break;
    }
  }
  return out;
}

}  // namespace zandor
