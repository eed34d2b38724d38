#pragma once

#include "wire/Json.h"
#include "wire/MessageResponse.h"

#include <optional>

namespace wire {

// Reply to a profile restore or save. `player` is the profile document.
struct PlayerMessageResponse : MessageResponse {
    std::optional<Json> player;

    template <class V>
    void visitFields(V& v) {
        MessageResponse::visitFields(v);
        v("player", player);
    }
};

}  // namespace wire
