#pragma once

#include "wire/BroadcastAttachment.h"

#include <optional>
#include <string>

namespace wire {

// A message from the studio to a player, with an optional gift.
struct Broadcast {
    std::string msg;
    // JSON text of a BroadcastAttachment, or empty.
    std::string attached;
    // The server's id of this broadcast; 0 from a server that does not ask for acknowledgements.
    long long id = 0;

    const std::string& Msg() const { return msg; }
    // Read afresh from `attached` on every call; nothing when the text is empty or unreadable.
    std::optional<BroadcastAttachment> Attached() const {
        return BroadcastAttachment::fromJsonText(attached);
    }

    // A broadcast carrying a gift (no attachment text when both amounts are zero).
    static Broadcast withGift(std::string message, int coins, int powerups);

    bool operator==(const Broadcast&) const = default;

    template <class V>
    void visitFields(V& v) {
        v("msg", msg);
        v("attached", attached);
        v("id", id);
    }
};

}  // namespace wire
