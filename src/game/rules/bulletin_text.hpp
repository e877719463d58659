// The pieces every bulletin of the door is made of: the board's top ten and
// the league's share their look, in plain text, in ANSI and on the web.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"

namespace zandor::bulletin {

std::string Blanks(std::size_t n);
// Blanks before a text that centres it on an 80-column line.
std::size_t CentreIndent(std::string_view text);
// "Last updated on mm-dd-yyyy at hh:mm".
std::string Stamp(const LocalTime& t);
// The score in a field of ten, right-aligned; a number too wide for the
// field is shown whole after a "%", as a numeric print format does.
std::string ScoreField(std::int32_t score);

// ESC [ attributes m, and the cursor moved forward so many columns.
std::string Sgr(std::string_view attributes);
std::string Forward(long long columns);
// A text centred by a cursor move after its colour, as the ANSI bulletins
// start their title and stamp lines.
std::string AnsiCentred(std::string_view attributes, std::string_view text);
// The ANSI bulletins' rule: 79 double horizontal lines in yellow.
std::string AnsiRule();

// The 16 PC text colours as a VGA screen shows them, as a style attribute.
std::string ColourStyle(int pcColour);
// Bulletin text for a page: each CP437 byte as the glyph a PC shows for it,
// and what HTML would take for markup as a character reference, so a name
// can never become a tag, an attribute or a script.
std::string HtmlText(std::string_view cp437);
// A self-contained HTML5 page (its style inside, nothing fetched, no
// scripts) on black: title is already page text, body the lines inside its
// main part.
std::string HtmlPage(std::string_view title, const std::vector<std::string>& body);

}  // namespace zandor::bulletin
