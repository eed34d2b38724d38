#pragma once

#include <optional>
#include <string>

namespace wire {

// The envelope of every game-server reply; the reply classes add their fields after these.
struct MessageResponse {
    // The server accepted the request.
    bool success = false;
    // Server-side code; the client reads it only from the timed-challenge reply.
    std::string code;
    std::optional<std::string> error;
    std::optional<std::string> message;
    std::string time;

    template <class V>
    void visitFields(V& v) {
        v("success", success);
        v("code", code);
        v("error", error);
        v("message", message);
        v("time", time);
    }
};

}  // namespace wire
