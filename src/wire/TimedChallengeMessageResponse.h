#pragma once

#include "wire/Json.h"
#include "wire/MessageResponse.h"

#include <string>
#include <vector>

namespace wire {

// Reply to the timed-challenge request: the published set's version and its challenge definitions,
// kept as the objects the server sent so the challenge tracker reads them into its own records.
struct TimedChallengeMessageResponse : MessageResponse {
    std::string version;
    std::vector<Json> challenges;

    template <class V>
    void visitFields(V& v) {
        MessageResponse::visitFields(v);
        v("version", version);
        v("challenges", challenges);
    }
};

}  // namespace wire
