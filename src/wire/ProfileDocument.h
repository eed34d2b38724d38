#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// The JSON type a profile document key must hold.
enum class DocumentType : int {
    BOOLEAN = 0,
    STRING,
    // A whole number within the range of a 32-bit int (3.0 counts).
    INTEGER,
    // Any number.
    NUMBER,
    OBJECT,
};

const char* toString(DocumentType type);

struct ProfileDocumentKey {
    std::string_view name;
    DocumentType type;

    bool operator==(const ProfileDocumentKey&) const = default;
};

// The largest profile document the server takes, in bytes of its JSON text.
inline constexpr std::size_t kMaxProfileDocumentBytes = 64 * 1024;

// The keys of the profile document in the order the game writes them, with their types.
const std::vector<ProfileDocumentKey>& profileDocumentKeys();

// True when the document is an object of at most kMaxProfileDocumentBytes whose known keys hold their
// types ("collections" with its two lists: progress records as objects, tags as strings). Keys may be
// missing and unknown keys are allowed. On false, `error` names the first problem.
bool validateProfileDocument(const nlohmann::ordered_json& document, std::string& error);
// The key checks alone, without printing the document to measure it: for a caller that prints it
// anyway and holds that print to kMaxProfileDocumentBytes itself.
bool validateProfileDocumentKeys(const nlohmann::ordered_json& document, std::string& error);
// The same for a request body; the size is checked before anything is parsed.
bool validateProfileDocumentText(std::string_view text, std::string& error);

}  // namespace wire
