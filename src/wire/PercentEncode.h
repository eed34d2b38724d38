#pragma once

#include <string>
#include <string_view>

namespace wire {

// One path segment or query value: RFC 3986 unreserved characters pass, everything else is %XX, so an
// id typed by a player or an operator can never add a path segment, a query or a recipient to a URL.
// "." and ".." are encoded too: on the way they would be folded away as dot segments (device ".."
// would address the collection instead of a device).
std::string percentEncode(std::string_view text);

}  // namespace wire
