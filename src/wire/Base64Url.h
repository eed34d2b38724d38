#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wire {

// The URL- and header-safe base64 alphabet ('-' and '_'), without '=' padding: the form the device
// secret travels in.
std::string base64UrlEncode(std::string_view bytes);
// Nothing for characters outside the alphabet, padding, or a length no encoding produces.
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace wire
