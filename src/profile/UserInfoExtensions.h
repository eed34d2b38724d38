#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The text forms the profile document uses for its packed fields.
class UserInfoExtensions {
public:
    using Counters = std::map<std::string, int>;

    // {"classic_spins":12,"rater_close":1}: traits in quotes, decimal counts, no spaces; "{}" when empty.
    static std::string toJsonString(const Counters& counters);
    // The reverse, as lenient as older copies need (braces and quotes are stripped, empty pieces
    // skipped). nullopt when a piece has no count, a count is not a decimal integer that fits, or a
    // trait appears twice: half a counter set would be saved back over the good one.
    static std::optional<Counters> fromJsonString(std::string_view text);
    // Number of counters the text holds, 0 when it does not read.
    static std::size_t counterCount(std::string_view text);

    // Older copies stored the name with ©, U+0099 and ® standing in for the quote and the braces that
    // would have broken the packed texts; this puts the real characters back.
    static std::string fromSafeUsernameString(std::string_view name);
};
