#pragma once

#include <string>

namespace wire {

// The device's push settings as the server receives them inside an account update.
struct PushNotificationsContext {
    // Push registration token.
    std::string token;
    // The player switched push messages off.
    bool opt_out = false;
    bool extra = false;

    bool operator==(const PushNotificationsContext&) const = default;

    template <class V>
    void visitFields(V& v) {
        v("token", token);
        v("opt_out", opt_out);
        v("extra", extra);
    }
};

}  // namespace wire
