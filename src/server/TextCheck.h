#pragma once

#include "server/Router.h"

#include <string_view>

namespace server {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view text);

// False when the request carries text neither database can hold as sent: a path segment or query
// value that is not UTF-8, or a NUL character anywhere in the JSON body's strings and keys. Such text
// is refused at the edge, so both back ends answer alike instead of one of them failing in storage.
bool storableText(const Request& request);

}  // namespace server
