#pragma once

// A plain blocking HTTP client over a raw socket, for tests that must send exactly the bytes they mean
// (broken framings, slow trickles, floods) and see exactly what comes back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>

namespace raw_http {

struct RawResponse {
    int status = 0;                              // 0: the connection closed before a full response
    std::map<std::string, std::string> headers;  // names lower-case
    std::string body;
};

// A plain blocking client socket with a receive timeout, so a server that never answers fails the test
// instead of hanging it.
class Client {
public:
    explicit Client(std::uint16_t port, int timeoutSeconds = 5) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{timeoutSeconds, 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(_fd); }

    bool connected() const { return _connected; }
    int fd() const { return _fd; }
    // No more bytes from this side; the server still may answer.
    void finishSending() { ::shutdown(_fd, SHUT_WR); }

    void send(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // One response; `withBody` false for the answer to a HEAD, whose Content-Length has no body behind it.
    RawResponse read(bool withBody = true) {
        RawResponse response;
        std::size_t headEnd;
        while ((headEnd = _pending.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) return response;
        }
        std::string head = _pending.substr(0, headEnd);
        _pending.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        response.status = std::stoi(head.substr(9, 3));
        std::size_t at = lineEnd;
        while (at != std::string::npos && at < head.size()) {
            std::size_t next = head.find("\r\n", at + 2);
            std::string line =
                head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            response.headers[name] = line.substr(colon + 2);
            at = next;
        }
        std::size_t length = withBody ? std::stoul(response.headers["content-length"]) : 0;
        while (_pending.size() < length) {
            if (!fill()) {
                response.status = 0;
                return response;
            }
        }
        response.body = _pending.substr(0, length);
        _pending.erase(0, length);
        return response;
    }

    // True when the server has closed its side (read returns 0 with nothing pending).
    bool closedByServer() {
        char c;
        return _pending.empty() && ::recv(_fd, &c, 1, 0) == 0;
    }

private:
    bool fill() {
        char chunk[4096];
        ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        _pending.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int _fd = -1;
    bool _connected = false;
    std::string _pending;
};

}  // namespace raw_http
