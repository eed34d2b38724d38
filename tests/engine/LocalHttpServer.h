#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for exercising the HTTP client. One request per
// connection, answered by a scriptable handler on the connection's own thread.
class LocalHttpServer {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method;
        std::string target;
        Headers headers;
        std::string body;

        // Case-insensitive; empty when absent.
        std::string header(std::string_view name) const;
    };

    struct Response {
        int status = 200;
        Headers headers;
        std::string body;
        // Waited before anything is sent; cut short when the server stops.
        std::chrono::milliseconds delay{0};
        // Announces the full Content-Length, sends half the body, then hangs up.
        bool closeMidBody = false;
    };

    using Handler = std::function<Response(const Request&)>;

    // Answers every request with 200 "ok".
    LocalHttpServer();
    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void setHandler(Handler handler);
    std::uint16_t port() const { return _port; }
    std::string url(std::string_view path = "/") const;

    std::vector<Request> requests() const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Most connections that were open and not yet answered at the same moment.
    int maxConcurrentConnections() const;
    int connectionsAccepted() const;

    // A loopback port that nothing listens on (bound, then released).
    static std::uint16_t unusedPort();

private:
    void acceptLoop();
    void serve(int fd);
    void finishConnection(int fd, bool answered);

    int _listenFd = -1;
    int _wakePipe[2] = {-1, -1};
    std::uint16_t _port = 0;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    Handler _handler;
    std::vector<Request> _requests;
    std::set<int> _openFds;
    int _unanswered = 0;
    int _maxConcurrent = 0;
    int _accepted = 0;

    std::vector<std::thread> _connections;
    std::thread _acceptThread;
};
