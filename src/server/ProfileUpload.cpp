/*
 * Reads a profile save without building a JSON tree for the whole body, and prints it back with up
 * to two fields changed. read() walks the table of known keys, checks the kind of each one present
 * and picks out the few values a save needs; one mismatch gives up the quick reading. The document
 * it keeps records where each value begins and ends in the text. print() cuts and pastes at those
 * offsets, so the rest of the text is copied byte for byte.
 */
#include "server/ProfileUpload.h"

#include "wire/ProfileDocument.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace server {

namespace {

using CanonicalJson::Kind;
using wire::DocumentType;

bool holds(const CanonicalJson::Value& value, DocumentType type) {
    switch (type) {
        case DocumentType::BOOLEAN: return value.kind == Kind::TRUE || value.kind == Kind::FALSE;
        case DocumentType::STRING: return value.kind == Kind::STRING;
        case DocumentType::INTEGER:
            // A whole number written with a fraction or exponent ("3.0") is left to the full parse.
            return value.kind == Kind::INTEGER && value.integer >= std::numeric_limits<int>::min() &&
                   value.integer <= std::numeric_limits<int>::max();
        // A whole number is fine for a fractional field: both 3 and 3.5 pass.
        case DocumentType::NUMBER: return value.kind == Kind::INTEGER || value.kind == Kind::FLOAT;
        case DocumentType::OBJECT: return value.kind == Kind::OBJECT;
    }
    return false;
}

// An array whose elements are all of one kind, when present.
bool listOf(const CanonicalJson::Document& document, int index, Kind element) {
    if (index < 0) return true;
    if (document.values[static_cast<std::size_t>(index)].kind != Kind::ARRAY) return false;
    for (int child : document.children(index)) {
        if (document.values[static_cast<std::size_t>(child)].kind != element) return false;
    }
    return true;
}

}  // namespace

std::optional<ProfileUpload> ProfileUpload::read(std::string_view body, int maxDepth) {
    std::optional<CanonicalJson::Document> document = CanonicalJson::read(body, maxDepth);
    if (!document || document->values.front().kind != Kind::OBJECT) return std::nullopt;
    ProfileUpload upload;
    // The loop runs over the known keys, so an unknown key in the body is not checked here and
    // stays in the text that print() copies. A known key that is absent leaves the field's
    // default, such as revision 0.
    for (const wire::ProfileDocumentKey& key : wire::profileDocumentKeys()) {
        int index = document->member(0, key.name);
        if (index < 0) continue;
        const CanonicalJson::Value& value = document->values[static_cast<std::size_t>(index)];
        if (!holds(value, key.type)) return std::nullopt;
        if (key.name == "collections" &&
            (!listOf(*document, document->member(index, "_timedChallengeProgress"), Kind::OBJECT) ||
             !listOf(*document, document->member(index, "_tags"), Kind::STRING))) {
            return std::nullopt;
        }
        if (key.name == "plays") upload.revision = value.integer;
        if (key.name == "version") upload.version = value.integer;
        if (key.name == "forcePush") {
            upload.hasForcePush = true;
            upload.carriesForcePush = value.kind == Kind::TRUE;
        }
        if (key.name == "claimedBroadcasts") {
            // raw() still has the quotes and escapes, so a small parse turns it into plain text.
            // get() throws on anything but a string, so the key table has to list this key as
            // STRING.
            upload.claimedBroadcasts = nlohmann::json::parse(document->raw(value)).get<std::string>();
        }
    }
    // Moved last, because `value` refers into the document throughout the loop.
    upload.document = std::move(*document);
    return upload;
}

std::string ProfileUpload::print(const std::string& loyaltyStartDate) const {
    // Both fields are set where they stand, and a missing date goes last, as the tree's operator[] does.
    struct Splice {
        std::size_t begin;
        std::size_t end;
        std::string text;
    };
    std::vector<Splice> splices;
    std::string date = nlohmann::json(loyaltyStartDate).dump();
    int dateIndex = document.member(0, "loyaltyStartDate");
    if (dateIndex >= 0) {
        const CanonicalJson::Value& value = document.values[static_cast<std::size_t>(dateIndex)];
        splices.push_back({value.begin, value.end, std::move(date)});
    }
    if (int index = document.member(0, "forcePush"); index >= 0) {
        const CanonicalJson::Value& value = document.values[static_cast<std::size_t>(index)];
        splices.push_back({value.begin, value.end, "false"});
    }
    if (dateIndex < 0) {
        // Before the closing brace, after a comma unless the object is empty.
        std::size_t close = document.text.size() - 1;
        // `values` includes the root object, so a size above 1 means there are members. `date` is
        // still intact here, being moved from only when the key exists.
        std::string member =
            std::string(document.values.size() > 1 ? "," : "") + "\"loyaltyStartDate\":" + date;
        splices.push_back({close, close, std::move(member)});
    }
    // The copy below only moves forward, so the cuts must be in text order; forcePush may stand
    // before or after the date.
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
    std::string printed;
    printed.reserve(document.text.size() + 64);
    std::size_t at = 0;
    for (const Splice& splice : splices) {
        // `at` is the end of the piece last replaced. In {"forcePush":true} the cut is 13 to 17:
        // bytes 0 to 12 are copied, "false" follows, then the date goes in at 17, before the
        // brace.
        printed.append(document.text, at, splice.begin - at);
        printed.append(splice.text);
        at = splice.end;
    }
    printed.append(document.text, at, std::string::npos);
    return printed;
}

}  // namespace server
