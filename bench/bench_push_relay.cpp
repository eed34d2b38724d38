// The push relay's cost to everyone else: GET profile latency on a keno-server with 0 and with 2,000
// devices waiting in long-polls, and how soon a waiting poll answers once a message is queued. One
// storage worker less than cores, SQLite in a temporary file, loopback sockets.
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Service.h"
#include "server/storage/Storage.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One keep-alive request and its whole reply (Content-Length framed).
bool roundTrip(int fd, const std::string& request) {
    if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return false;
    std::string reply;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        reply.append(buffer, static_cast<std::size_t>(n));
        const auto head = reply.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        const auto length = reply.find("Content-Length: ");
        if (length == std::string::npos) return true;
        const std::size_t body = std::stoul(reply.substr(length + 16));
        if (reply.size() >= head + 4 + body) return true;
    }
}

std::string secret(int i) {
    std::string s = std::to_string(i);
    return "Device " + std::string(43 - s.size(), 's') + s;
}

struct Server {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "keno-bench-push";
    std::unique_ptr<server::Storage> storage;
    std::unique_ptr<server::Service> service;
    std::unique_ptr<server::HttpServer> front;

    Server() {
        server::Log::setSink([](server::LogLevel, std::string_view) {});
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string error;
        storage = server::openStorage("sqlite:" + (dir / "s.db").string(), error, {4});
        server::ServiceOptions options;
        options.deviceRate = {100000, 100000};
        options.addressRate = {100000, 100000};
        options.adminToken = "bench-admin-token-0123456789";
        service = std::make_unique<server::Service>(*storage, options);
        server::HttpServerOptions http;
        http.port = 0;
        http.workerThreads = 4;
        front = std::make_unique<server::HttpServer>(*service, http);
        front->start();
    }
    ~Server() {
        front->stop();
        std::filesystem::remove_all(dir);
    }
};

void BM_GetProfileWhileDevicesWait(benchmark::State& state) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &limit);
    Server s;
    const std::uint16_t port = s.front->port();
    const std::string player = "bench-player";
    const std::string body = R"({"forcePush":false,"coins":1500,"plays":1,"level":12})";
    int fd = connectTo(port);
    roundTrip(fd, "PUT /games/Velmora%20Keno/users/" + player +
                      "/ HTTP/1.1\r\nHost: x\r\nAuthorization: " + secret(0) +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body);
    std::vector<int> waiting;
    for (int i = 1; i <= state.range(0); ++i) {
        int poll = connectTo(port);
        if (poll < 0) break;
        const std::string request = "GET /push/v1/idle-" + std::to_string(i) +
                                    "/messages?wait=30 HTTP/1.1\r\nHost: x\r\n"
                                    "Authorization: " +
                                    secret(i) + "\r\n\r\n";
        (void)::send(poll, request.data(), request.size(), 0);
        waiting.push_back(poll);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string get = "GET /games/Velmora%20Keno/users/" + player +
                            "/ HTTP/1.1\r\nHost: x\r\nAuthorization: " + secret(0) + "\r\n\r\n";
    std::vector<double> ms;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (!roundTrip(fd, get)) state.SkipWithError("request failed");
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["waiting"] = static_cast<double>(waiting.size());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    for (int poll : waiting) ::close(poll);
    ::close(fd);
}
BENCHMARK(BM_GetProfileWhileDevicesWait)
    ->Arg(0)
    ->Arg(2000)
    ->Iterations(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Arg 1: queued by this process (the operator's route wakes the waiter); arg 0: written straight to the
// database, as another server process sharing it would, so the waiter finds it on its next re-check.
void BM_QueuedMessageReachesAWaitingPoll(benchmark::State& state) {
    Server s;
    const std::uint16_t port = s.front->port();
    const std::string device = "latency-device";
    s.storage->registerPushDevice(device, "token");
    std::vector<double> ms;
    long long after = 0;
    for (auto _ : state) {
        int poll = connectTo(port);
        const std::string request = "GET /push/v1/" + device +
                                    "/messages?wait=10&after=" + std::to_string(after) +
                                    " HTTP/1.1\r\nHost: x\r\nAuthorization: " + secret(7) + "\r\n\r\n";
        (void)::send(poll, request.data(), request.size(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto started = std::chrono::steady_clock::now();
        if (state.range(0) == 1) {
            server::Response sent = s.service->handle(server::Request::make(
                "POST", "/admin/push", {{"authorization", "Bearer bench-admin-token-0123456789"}},
                R"({"device":")" + device + R"(","coins":1})"));
            after = sent.body.value("seq", after + 1);
        } else {
            long long seq = 0;
            s.storage->enqueuePush(device, R"({"message":"","coins":"1","powerups":"0"})", 100, 0, &seq);
            after = seq;
        }
        char buffer[4096];
        (void)::recv(poll, buffer, sizeof buffer, 0);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        ::close(poll);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_QueuedMessageReachesAWaitingPoll)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
