#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/AddressRange.h"

namespace server {

class Service;

struct HttpServerOptions {
    // A numeric IPv4 or IPv6 address, or "localhost".
    std::string host = "127.0.0.1";
    // 0 picks a free port; port() tells which.
    std::uint16_t port = 8787;
    // Socket threads, each with an event loop of its own; accepted connections are dealt to them in
    // turn and stay on theirs.
    int threads = 2;
    // Threads that run the storage work of writes, off the socket threads.
    int workerThreads = 4;
    // Threads for GET and HEAD, apart from the writers, so reads never queue behind saves waiting on a
    // lock. 0: as many as workerThreads.
    int readerThreads = 0;
    // Blank lines before the request, the request line and the header fields together; chunk lines and
    // trailers count too.
    std::size_t maxHeadBytes = 8 * 1024;
    std::size_t maxHeaderFields = 100;
    // A connection that sends nothing for this long between requests is closed.
    std::chrono::milliseconds idleTimeout{30'000};
    // Reading one request (head and body, from its first byte; never extended) or writing one reply may
    // take this long.
    std::chrono::milliseconds ioTimeout{15'000};
    // stop() waits this long for requests in flight before it cuts the remaining connections.
    std::chrono::milliseconds drainTimeout{5'000};
    // Open connections in all; lowered at start() to what the descriptor limit allows.
    std::size_t maxConnections = 10'000;
    // Open connections per client address; 0: an eighth of maxConnections (at least 64). Trusted
    // proxies are not held to it.
    std::size_t maxConnectionsPerAddress = 0;
    // Connections let in past either limit for /healthz and /metrics only, so the operator and the load
    // balancer can still see a server that is full; any other request on them gets 503.
    std::size_t reservedConnections = 16;
    // Peers whose X-Forwarded-For names the client address.
    std::vector<AddressRange> trustedProxies;
};

// The HTTP/1.1 front of the game server (Boost.Beast, coroutines): keep-alive, request line and header
// limits, body limits taken from the route before the body is read, and a graceful stop. Every request
// is answered by Service::handleAsync: its storage work runs on the worker pools, and a profile save or
// restore queued in storage holds no thread while it waits. Beast stays inside HttpServer.cpp.
class HttpServer {
public:
    HttpServer(Service& service, HttpServerOptions options);
    // Stops first when still running.
    ~HttpServer();

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds, listens and starts the threads. Throws std::runtime_error when the address cannot be used.
    void start();
    // Stops accepting, lets requests in flight finish (up to the drain timeout), closes idle
    // connections, then joins every thread. Safe to call more than once and from any thread other than
    // the server's own.
    void stop();

    // The bound address; valid after start().
    std::string host() const;
    std::uint16_t port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace server
