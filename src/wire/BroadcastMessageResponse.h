#pragma once

#include "wire/Broadcast.h"
#include "wire/MessageResponse.h"

#include <optional>
#include <string>

namespace wire {

// Reply to a broadcast check: the player's name, e-mail and opt-in as the server knows them, and the
// next broadcast for the device (absent when there is none).
struct BroadcastMessageResponse : MessageResponse {
    std::string showName;
    std::string email;
    std::string optIn;
    std::optional<Broadcast> broadcast;

    template <class V>
    void visitFields(V& v) {
        MessageResponse::visitFields(v);
        v("showName", showName);
        v("email", email);
        v("optIn", optIn);
        v("broadcast", broadcast);
    }
};

}  // namespace wire
