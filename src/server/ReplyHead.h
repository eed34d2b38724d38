#pragma once

#include "server/Router.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// The status line and header fields of a reply, written straight into `out` (appended): the same bytes
// Beast's serializer gives for the replies this server sends, at a fraction of its cost per request.
// `version` is 10 or 11; `keepAlive` adds "Connection: keep-alive" to an HTTP/1.0 reply and
// "Connection: close" to an HTTP/1.1 one that closes. Fields come in the order Beast keeps them:
// Server, Content-Type, the extra headers, Connection, Content-Length (also on a 304, as "0").
void writeReplyHead(std::string& out, int status, unsigned version, std::string_view contentType,
                    const StringMap& headers, bool keepAlive, std::size_t contentLength);

// The reason phrase after a status code; "<unknown-status>" for codes without one.
std::string_view reasonPhrase(int status);

}  // namespace server
