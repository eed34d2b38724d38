#pragma once

#include <string>
#include <string_view>

namespace engine {

// Turns the game's rich-text tags into Pango markup:
//   <color=#rgb|#rrggbb|#rrggbbaa|name>  <size=N>  <size=+N>  <size=-N>  <b>  <s>  <sup>  <sub>
// with their closing tags, and "\n" (a backslash and an n, as designers type it) as a line break.
// Sizes are canvas pixels; `baseSize` is the label's own size so relative sizes have a base.
// Unknown or malformed tags are shown as the text they are, a closing tag that closes nothing is shown
// too, and tags left open are closed at the end: any input gives valid markup.
std::string richTextToPangoMarkup(std::string_view text, float baseSize);

// The same input with the tags removed, for measuring and logs.
std::string richTextToPlain(std::string_view text);

}  // namespace engine
