#pragma once

#include "wire/PushNotificationsContext.h"

#include <string>

namespace wire {

// The player's account details and push settings, sent whenever either changes.
struct AccountUpdateContext {
    std::string name;
    // Device description ("model - operating system").
    std::string dname;
    std::string email;
    // "1" when the player opted in to e-mail, "0" when not, "" when the update carries no account.
    std::string optIn;
    PushNotificationsContext push_notif;

    bool operator==(const AccountUpdateContext&) const = default;

    template <class V>
    void visitFields(V& v) {
        v("name", name);
        v("dname", dname);
        v("email", email);
        v("optIn", optIn);
        v("push_notif", push_notif);
    }
};

}  // namespace wire
