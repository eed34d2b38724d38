#pragma once

#include "wire/PercentEncode.h"

#include <string>

// One blocking request at a time against the game server's admin API. The token goes into the
// Authorization header and nowhere else: never into a message, a log line or an exception.
class AdminConnection {
public:
    struct Reply {
        // False when no HTTP answer arrived (refused, unreachable, timed out).
        bool reached = false;
        int status = 0;
        std::string body;
    };

    AdminConnection(std::string serverUrl, std::string token, double timeoutSeconds = 30.0);

    Reply send(const std::string& method, const std::string& path, const std::string& body = {});

    const std::string& serverUrl() const { return _serverUrl; }

private:
    std::string _serverUrl;
    std::string _token;
    double _timeoutSeconds;
};

// Path segments and query values the operator types go through this.
using wire::percentEncode;
