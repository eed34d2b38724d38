#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

namespace server {

// Counters behind GET /metrics, in the Prometheus text format:
//   keno_http_requests_total{route,method,status}    counter
//   keno_http_request_duration_seconds{route}        histogram of the time spent answering
//   keno_storage_errors_total                        counter of failed storage calls
//   keno_rate_limited_total{scope="address"|"device"} counter of 429 answers
//   keno_http_connections_open                       gauge, set by the HTTP front
// `route` is the matched pattern ("/games/Velmora Keno/users/{device}/"), never the raw path, so device
// ids do not explode the label set; unmatched requests count under "unmatched", and requests refused
// before routing (oversized heads, unparsable HTTP) under "http".
class Metrics {
public:
    static constexpr std::array<double, 12> BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

    void observe(std::string_view route, std::string_view method, int status, double seconds);
    void storageError() { _storageErrors.fetch_add(1, std::memory_order_relaxed); }
    void rateLimited(bool byDevice);
    void setOpenConnections(std::int64_t count) { _openConnections.store(count, std::memory_order_relaxed); }

    std::uint64_t requests(std::string_view route, std::string_view method, int status) const;
    std::uint64_t storageErrors() const { return _storageErrors.load(std::memory_order_relaxed); }

    std::string render() const;

private:
    struct Histogram {
        std::array<std::uint64_t, BUCKETS.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    using KeyView = std::tuple<std::string_view, std::string_view, int>;
    struct RequestKey {
        std::string route;
        std::string method;
        int status = 0;
        KeyView view() const { return {route, method, status}; }
    };
    // Finds by views, so counting a request allocates nothing once its key exists.
    struct KeyLess {
        using is_transparent = void;
        static KeyView view(const RequestKey& key) { return key.view(); }
        static const KeyView& view(const KeyView& key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a) < view(b);
        }
    };
    // Requests are counted into one of several shards, picked by thread, so the socket and storage
    // threads do not queue on one lock per request; the page adds the shards up.
    struct Shard {
        std::mutex mutex;
        std::map<RequestKey, std::uint64_t, KeyLess> requests;
        std::map<std::string, Histogram, std::less<>> latency;
    };
    static constexpr std::size_t SHARDS = 8;
    Shard& shardOfThisThread();

    mutable std::array<Shard, SHARDS> _shards;
    std::atomic<std::uint64_t> _storageErrors{0};
    std::atomic<std::uint64_t> _rateLimitedAddress{0};
    std::atomic<std::uint64_t> _rateLimitedDevice{0};
    std::atomic<std::int64_t> _openConnections{0};
};

}  // namespace server
