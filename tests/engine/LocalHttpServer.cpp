/*
 * Runs a small HTTP server on the loopback address for tests. One thread waits for connections and
 * starts a thread for each, which reads a request, records it, asks the handler for a response and
 * sends it. _mutex guards the handler, the recorded requests, the open sockets and the counters;
 * _changed announces new requests and shutdown. Stopping wakes both kinds of thread, joins them,
 * and only then closes the shared descriptors.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because std::equal with three iterators takes b to be at
    // least as long as a.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char above 127 can
               // have, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns a view into the same characters, so the text behind it must outlive the result.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        // A code not listed still gives a well-formed status line, such as "HTTP/1.1 418 Status".
        default: return "Status";
    }
}

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // send may take only part of the data, so the loop drops what went out and sends the rest.
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would end the
        // test process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Port and address go in network byte order. Port 0 asks the system to pick a free port.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// After a bind to port 0, this is how the chosen port is learned.
std::uint16_t boundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("getsockname");
    return ntohs(addr.sin_port);
}

}  // namespace

// The first match wins when a name is repeated. A header with an empty value looks the same as one
// that is absent.
std::string LocalHttpServer::Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return {};
}

LocalHttpServer::LocalHttpServer()
    : LocalHttpServer([](const Request&) {
          return Response{200, {}, "ok"};
      }) {}

LocalHttpServer::LocalHttpServer(Handler handler) : _handler(std::move(handler)) {
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0) throw std::runtime_error("socket");
    int yes = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr = loopback(0);
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(_listenFd, 64) != 0) {
        ::close(_listenFd);
        // The socket is closed by hand before the throw, because a constructor that throws does
        // not get its destructor run.
        throw std::runtime_error("bind/listen on 127.0.0.1");
    }
    _port = boundPort(_listenFd);
    // acceptLoop waits without a timeout; a byte written to this pipe is what gets it out of poll.
    if (::pipe2(_wakePipe, O_CLOEXEC) != 0) {
        ::close(_listenFd);
        throw std::runtime_error("pipe2");
    }
    // Started last: the loop reads _listenFd and _wakePipe without the lock, so both must be ready
    // before it runs.
    _acceptThread = std::thread([this] { acceptLoop(); });
}

// Sets _stopping and shuts the sockets down under one lock. A connection accepted at the same
// moment is therefore either already in _openFds and shut down here, or sees _stopping and is
// closed by acceptLoop.
LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        // Unblocks connection threads sitting in recv().
        for (int fd : _openFds) ::shutdown(fd, SHUT_RDWR);
    }
    // Ends the response delays that serve is waiting out.
    _changed.notify_all();
    char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(_wakePipe[1], &byte, 1);
    // Joined first, because acceptLoop is what adds to _connections; after this the vector no
    // longer changes. The joins run without the lock, which the connection threads need to finish.
    _acceptThread.join();
    for (std::thread& t : _connections) t.join();
    ::close(_listenFd);
    ::close(_wakePipe[0]);
    ::close(_wakePipe[1]);
}

// Applies to requests that have not yet copied the handler; a call already under way keeps the old
// one.
void LocalHttpServer::setHandler(Handler handler) {
    std::lock_guard lock(_mutex);
    _handler = std::move(handler);
}

std::string LocalHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
}

// Returns a copy, so the caller can look through it while connection threads go on adding
// requests.
std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

bool LocalHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    // The condition is tested before waiting, so a count already reached returns at once. On
    // timeout the result is false unless the count has been reached by then.
    return _changed.wait_for(lock, timeout, [&] { return _requests.size() >= count; });
}

int LocalHttpServer::maxConcurrentConnections() const {
    std::lock_guard lock(_mutex);
    return _maxConcurrent;
}

// Counts connections, including those that close without sending a complete request.
int LocalHttpServer::connectionsAccepted() const {
    std::lock_guard lock(_mutex);
    return _accepted;
}

// Binds without listening, so a connection attempt finds no server. Nothing holds the port after
// the return.
std::uint16_t LocalHttpServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    std::uint16_t port = boundPort(fd);
    ::close(fd);
    return port;
}

void LocalHttpServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakePipe[0], POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The pipe is checked before the listening socket, so a stop wins over a waiting
        // connection. The byte is never read, and the pipe stays readable.
        if (ready < 0 || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Held until the thread is started, so the socket is registered and counted before serve
        // can take it off again.
        std::lock_guard lock(_mutex);
        if (_stopping) {
            ::close(fd);
            return;
        }
        _openFds.insert(fd);
        ++_accepted;
        ++_unanswered;
        // Records the peak. Two connections waiting together give 2; one that is answered before
        // the next arrives leaves it at 1.
        _maxConcurrent = std::max(_maxConcurrent, _unanswered);
        _connections.emplace_back([this, fd] { serve(fd); });
    }
}

// Each way out passes the socket to finishConnection once, and answered tells it whether the
// connection still counts as waiting.
void LocalHttpServer::serve(int fd) {
    bool answered = false;
    std::string data;
    std::size_t headerEnd = std::string::npos;
    char buffer[4096];
    while (headerEnd == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed or the destructor shut the socket down. The size test gives
        // up on a head that has passed 1048576 bytes without a blank line.
        if (n <= 0 || data.size() > (1 << 20)) return finishConnection(fd, answered);
        data.append(buffer, static_cast<std::size_t>(n));
        // Searches all the data so far, since the blank line may be split between two reads.
        headerEnd = data.find("\r\n\r\n");
    }

    Request request;
    std::string_view head(data.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    std::size_t sp1 = requestLine.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is "GET" and the target is
    // the two characters from position 4, "/a".
    std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return finishConnection(fd, answered);
    request.method = std::string(requestLine.substr(0, sp1));
    request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    while (lineEnd != std::string_view::npos) {
        std::size_t next = head.find("\r\n", lineEnd + 2);
        std::string_view line = head.substr(
            lineEnd + 2, next == std::string_view::npos ? std::string_view::npos : next - lineEnd - 2);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                         std::string(trim(line.substr(colon + 1))));
        }
        lineEnd = next;
    }

    std::size_t contentLength = 0;
    if (std::string length = request.header("Content-Length"); !length.empty())
        contentLength = std::stoul(length);
    // The last read may already hold part of the body; +4 steps over the blank line.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return finishConnection(fd, answered);
        request.body.append(buffer, static_cast<std::size_t>(n));
    }

    Handler handler;
    {
        // The request is recorded before the handler runs, so a test can wait for it while the
        // handler is still busy. The handler is copied and called without the lock, so a slow one
        // does not hold up other connections and it may call the server's own methods.
        std::lock_guard lock(_mutex);
        _requests.push_back(request);
        handler = _handler;
    }
    _changed.notify_all();
    Response response = handler(request);

    if (response.delay.count() > 0) {
        std::unique_lock lock(_mutex);
        if (_changed.wait_for(lock, response.delay, [this] { return _stopping; })) {
            // finishConnection takes the same mutex, which cannot be locked twice by one thread.
            lock.unlock();
            return finishConnection(fd, answered);
        }
    }

    // Counted as answered before the bytes go out: the client may open its next connection as soon as it
    // has read them.
    finishConnection(-1, answered);
    // Keeps the last finishConnection call from lowering the count a second time.
    answered = true;

    std::string out =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    // The length header above gives the full size in both cases. With closeMidBody, a body of 5
    // bytes is announced as 5 and 2 are sent.
    out += response.closeMidBody ? response.body.substr(0, response.body.size() / 2) : response.body;
    sendAll(fd, out);
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away, so the close is not a reset.
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    finishConnection(fd, answered);
}

// A negative fd means that only the count is lowered and the socket stays open. Otherwise the
// descriptor leaves _openFds before it is closed: once closed, its number may be given to a new
// connection, which must not be erased or shut down in its place.
void LocalHttpServer::finishConnection(int fd, bool answered) {
    {
        std::lock_guard lock(_mutex);
        if (!answered) --_unanswered;
        if (fd < 0) return;
        _openFds.erase(fd);
    }
    ::close(fd);
}
