/*
 * Holds the version-check reply and hands its fields to a visitor under their wire names, the base
 * reply's fields first.
 */
#pragma once

#include "wire/ContentMessageResponse.h"
#include "wire/JsonVersionCheckAction.h"
#include "wire/MessageResponse.h"
#include "wire/VersionCheckAction.h"

#include <string>

namespace wire {

// Reply to the version check. The client acts on versionAction only.
struct VersionCheckMessageResponse : MessageResponse {
    // A default-constructed reply asks for no update, so nothing is prompted until a value is set
    // here.
    VersionCheckAction versionAction = VersionCheckAction::UP_TO_DATE;
    JsonVersionCheckAction jsonAction = JsonVersionCheckAction::UP_TO_DATE;
    ContentMessageResponse json_config;
    std::string md5;

    template <class V>
    void visitFields(V& v) {
        MessageResponse::visitFields(v);
        v("versionAction", versionAction);
        v("jsonAction", jsonAction);
        v("json_config", json_config);
        v("md5", md5);
    }
};

}  // namespace wire
