#pragma once

#include <string>
#include <string_view>

// Player-typed text (names, e-mail addresses) shown inside a rich-text label must stay text: a name
// like "<size=300>" would otherwise become a tag. A zero-width space after every '<' and between a
// backslash and an 'n' breaks the tag and line-break syntax without changing what the player sees.
std::string escapeRichText(std::string_view text);
