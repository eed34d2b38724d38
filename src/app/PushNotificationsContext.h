#pragma once

#include "engine/Json.h"

#include <string>

namespace velmora::system {

// Push-message settings, kept under the preference key "PushNotificationSettings".
struct PushNotificationsContext {
    std::string token;
    bool opt_out = false;
    bool extra = false;

    JSON_FIELDS(token, opt_out, extra)
};

}  // namespace velmora::system
