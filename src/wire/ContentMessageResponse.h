#pragma once

#include "wire/MessageResponse.h"

namespace wire {

// The content configuration inside a version-check reply. The client does not act on it.
struct ContentMessageResponse : MessageResponse {
    bool tovoCrossPromo = false;

    template <class V>
    void visitFields(V& v) {
        MessageResponse::visitFields(v);
        v("tovoCrossPromo", tovoCrossPromo);
    }
};

}  // namespace wire
