#pragma once

#include "server/Service.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// What keno-server is started with, once its flags and environment are read.
struct ServerConfig {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;
    ServiceOptions service;
};

// "HOST:PORT", "[v6]:PORT"; the port 0..65535. False on anything else.
bool parseListenAddress(std::string_view text, std::string& host, std::uint16_t& port);
// Brackets around an IPv6 host.
std::string formatHostPort(const std::string& host, std::uint16_t port);

// "sqlite:" + $XDG_DATA_HOME/velmora-keno/server.db ($HOME/.local/share when unset), creating the
// folder (owner-only) when missing. Empty, with `error` set, when there is no home to put it in.
std::string defaultDatabaseUrl(std::string& error);
// The folder itself ($XDG_DATA_HOME/velmora-keno), made owner-only when created.
std::string defaultDataDirectory(std::string& error);

// The admin token from `file` when one is named, else `fromEnvironment`; surrounding whitespace is
// dropped. An empty result means the admin API is off. False (with `error`, never holding the token)
// when the file cannot be read, is empty, or the token holds characters a header cannot carry.
bool loadAdminToken(const std::string& file, std::string_view fromEnvironment, std::string& token,
                    std::string& error);

}  // namespace server
