/*
 * Holds the value checks that both database connections share.
 */
#include "server/storage/SqlConnection.h"

#include <charconv>

namespace server {

// NULL counts as 0.
long long SqlConnection::toInteger(const std::optional<std::string>& value) {
    if (!value) {
        return 0;
    }
    long long result = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    auto [end, ec] = std::from_chars(first, last, result);
    // The whole text must be a number: "12" gives 12, while "12a", an empty text or a number too
    // large for long long throws.
    if (ec != std::errc() || end != last) {
        throw StorageError("database returned a non-integer where a number was expected");
    }
    return result;
}

void SqlConnection::refuseNulCharacters(const std::vector<SqlParam>& params) {
    for (const auto& param : params) {
        if (param.text && param.text->find('\0') != std::string::npos) {
            throw StorageError("text with a NUL character cannot be stored");
        }
    }
}

}  // namespace server
