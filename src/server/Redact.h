#pragma once

#include <string>
#include <string_view>

namespace server {

// `text` with the password of every connection string in it replaced by "***": the userinfo password
// of a URL ("postgresql://user:pw@host") and "password=..." in key/value and query form. libpq quotes
// a malformed URL whole in its error, so every log line and error reply goes through here.
std::string redactConnectionStrings(std::string_view text);

// `text` safe to put on one log line: bytes outside printable ASCII (line breaks, C0/C1 controls, any
// byte of a multi-byte or malformed UTF-8 sequence) and the backslash are written as \xNN, so nothing
// a client sends can start a forged line or hide in one.
std::string escapeForLog(std::string_view text);

}  // namespace server
