#pragma once

#include <string>

namespace wire {

// A message from the player to the support inbox.
struct SupportMessageContext {
    // The device identity.
    std::string id;
    // The player's name.
    std::string name;
    std::string email;
    // The player's text.
    std::string msg;
    bool isOstra = true;

    bool operator==(const SupportMessageContext&) const = default;

    template <class V>
    void visitFields(V& v) {
        v("id", id);
        v("name", name);
        v("email", email);
        v("msg", msg);
        v("isOstra", isOstra);
    }
};

}  // namespace wire
