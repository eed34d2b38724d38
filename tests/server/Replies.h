#pragma once

#include "server/Router.h"

#include <utility>

namespace replies {

// A reply as the client reads it: a JSON reply that the service hands over as finished text is parsed
// into `body`, so a test reads the bytes that go on the wire whichever way the route built them.
inline server::Response asSent(server::Response response) {
    if (response.text && response.contentType == "application/json") {
        response.body = server::Json::parse(*response.text);
        response.text.reset();
    }
    return response;
}

}  // namespace replies
