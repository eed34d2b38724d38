/*
 * Decides whether a player's profile document is acceptable, from raw text or from parsed JSON.
 * The text check parses and passes on to the document check, which measures the size and passes on
 * to the key check. That one compares the known top-level keys with a table of types and looks
 * into two arrays inside "collections". Checking stops at the first fault, which is described in
 * `error`; success clears it. Unknown and missing keys are accepted.
 */
#include "wire/ProfileDocument.h"

#include "wire/Json.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace wire {

namespace {

// Whole and within int: 3 and 3.0 pass, 3.5 and 2147483648 do not.
bool isInteger(const Json& value) {
    int out = 0;
    return value.is_number() && detail::readInteger(value, out);
}

bool holds(const Json& value, DocumentType type) {
    switch (type) {
        case DocumentType::BOOLEAN: return value.is_boolean();
        case DocumentType::STRING: return value.is_string();
        case DocumentType::INTEGER: return isInteger(value);
        case DocumentType::NUMBER: return value.is_number();
        case DocumentType::OBJECT: return value.is_object();
    }
    // Reached only by a type value outside the enumeration, which then matches nothing.
    return false;
}

// Expects an object, which the caller has already established. Both keys may be missing and empty
// arrays pass, but a null is present and is refused as not an array. Other keys are not looked at.
bool validateCollections(const Json& collections, std::string& error) {
    if (auto it = collections.find("_timedChallengeProgress"); it != collections.end()) {
        if (!it->is_array()) {
            error = "collections._timedChallengeProgress: expected an array";
            return false;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_object()) {
                error = fmt::format("collections._timedChallengeProgress[{}]: expected an object", i);
                return false;
            }
        }
    }
    if (auto it = collections.find("_tags"); it != collections.end()) {
        if (!it->is_array()) {
            error = "collections._tags: expected an array";
            return false;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_string()) {
                error = fmt::format("collections._tags[{}]: expected a string", i);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

const char* toString(DocumentType type) {
    switch (type) {
        case DocumentType::BOOLEAN: return "boolean";
        case DocumentType::STRING: return "string";
        case DocumentType::INTEGER: return "integer";
        case DocumentType::NUMBER: return "number";
        case DocumentType::OBJECT: return "object";
    }
    return "unknown";
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Its order decides which of several faults is reported.
const std::vector<ProfileDocumentKey>& profileDocumentKeys() {
    static const std::vector<ProfileDocumentKey> keys = {
        {"forcePush", DocumentType::BOOLEAN},      {"username", DocumentType::STRING},
        {"email", DocumentType::STRING},           {"optIn", DocumentType::BOOLEAN},
        {"version", DocumentType::INTEGER},        {"coins", DocumentType::INTEGER},
        {"tickets", DocumentType::INTEGER},        {"level", DocumentType::INTEGER},
        {"experience", DocumentType::INTEGER},     {"powerups", DocumentType::INTEGER},
        {"powerPlays", DocumentType::INTEGER},     {"nextCollect", DocumentType::NUMBER},
        {"logins", DocumentType::INTEGER},         {"plays", DocumentType::INTEGER},
        {"collects", DocumentType::INTEGER},       {"totalSpend", DocumentType::INTEGER},
        {"totalEarn", DocumentType::INTEGER},      {"purchases", DocumentType::INTEGER},
        {"isOstra", DocumentType::BOOLEAN},        {"loyaltyStartDate", DocumentType::STRING},
        {"collections", DocumentType::OBJECT},     {"achievementStats", DocumentType::STRING},
        {"dailyGoalsStats", DocumentType::STRING},  {"claimedBroadcasts", DocumentType::STRING},
        {"roundInFlight", DocumentType::STRING},
    };
    return keys;
}

bool validateProfileDocument(const nlohmann::ordered_json& document, std::string& error) {
    if (!document.is_object()) {
        error = "the profile document must be a JSON object";
        return false;
    }
    // Counts the bytes of the form dumpJson writes, which can differ in length from the text
    // received, so a document that came as text is measured a second time here.
    const std::size_t size = dumpJson(document).size();
    if (size > kMaxProfileDocumentBytes) {
        error = fmt::format("the profile document is {} bytes; at most {} are taken", size,
                            kMaxProfileDocumentBytes);
        return false;
    }
    return validateProfileDocumentKeys(document, error);
}

bool validateProfileDocumentKeys(const nlohmann::ordered_json& document, std::string& error) {
    if (!document.is_object()) {
        error = "the profile document must be a JSON object";
        return false;
    }
    for (const ProfileDocumentKey& key : profileDocumentKeys()) {
        auto it = document.find(key.name);
        // A missing key is fine, but one holding null goes on to the type test and fails it,
        // unlike in fromJson, which skips nulls.
        if (it == document.end()) continue;
        if (!holds(*it, key.type)) {
            error =
                fmt::format("{}: expected {}, got {}", key.name, toString(key.type), detail::describe(*it));
            return false;
        }
        // Runs after the type test, so validateCollections is given an object; it sets `error`
        // itself.
        if (key.type == DocumentType::OBJECT && key.name == "collections" && !validateCollections(*it, error))
            return false;
    }
    // Removes a message the caller's string may still hold from an earlier check.
    error.clear();
    return true;
}

bool validateProfileDocumentText(std::string_view text, std::string& error) {
    // Tested before parsing so that an oversized text costs no parse; exactly the maximum is still
    // taken.
    if (text.size() > kMaxProfileDocumentBytes) {
        error = fmt::format("the profile document is {} bytes; at most {} are taken", text.size(),
                            kMaxProfileDocumentBytes);
        return false;
    }
    std::string parseError;
    std::optional<Json> document = parseJson(text, &parseError);
    if (!document) {
        error = "the profile document is not JSON: " + parseError;
        return false;
    }
    return validateProfileDocument(*document, error);
}

}  // namespace wire
