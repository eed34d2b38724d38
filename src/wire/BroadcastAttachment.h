#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wire {

// The gift of a broadcast, carried as JSON text inside it. Only positive amounts are credited.
struct BroadcastAttachment {
    int coins = 0;
    int powerups = 0;

    int Coins() const { return coins; }
    int Powerups() const { return powerups; }

    std::string toJsonText() const;
    // Nothing for an empty text, a text that is not a JSON object, or amounts that are not whole
    // numbers within range: an unreadable gift grants nothing rather than a part of it.
    static std::optional<BroadcastAttachment> fromJsonText(std::string_view text);

    bool operator==(const BroadcastAttachment&) const = default;

    template <class V>
    void visitFields(V& v) {
        v("coins", coins);
        v("powerups", powerups);
    }
};

}  // namespace wire
