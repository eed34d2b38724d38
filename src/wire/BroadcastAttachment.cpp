/*
 * Converts a gift to and from JSON text, turning each kind of decoding failure into an empty
 * result.
 */
#include "wire/BroadcastAttachment.h"

#include "wire/Json.h"

namespace wire {

std::string BroadcastAttachment::toJsonText() const {
    // Unqualified, the name would find this member instead of the free function.
    return wire::toJsonText(*this);
}

std::optional<BroadcastAttachment> BroadcastAttachment::fromJsonText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::optional<Json> json = parseJson(text);
    if (!json || !json->is_object()) return std::nullopt;
    BroadcastAttachment attachment;
    if (!fromJson(*json, attachment)) return std::nullopt;
    return attachment;
}

}  // namespace wire
