/*
 * Counts answered requests and their durations, and renders the totals as Prometheus text. Each
 * thread records into one shard under that shard's mutex, so threads on different shards do not
 * contend. Readers pay for this: they visit the shards one at a time and add up the parts, so a
 * total taken under load is not a snapshot of one instant. Rate limits bypass the shards and use
 * atomics.
 */
#include "server/Metrics.h"

#include <fmt/format.h>

namespace server {

namespace {

// Label values are quoted; a backslash, quote or line break inside would end the sample line.
std::string labelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // One pass over the input keeps the added backslashes from being escaped again: a"b
        // becomes a\"b.
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

Metrics::Shard& Metrics::shardOfThisThread() {
    static std::atomic<std::size_t> nextShard{0};
    // Threads take indexes in turn on first use and keep them for life; past SHARDS threads the
    // modulo makes them share, which is why a shard still needs its mutex.
    thread_local std::size_t shard = nextShard.fetch_add(1, std::memory_order_relaxed) % SHARDS;
    return _shards[shard];
}

void Metrics::observe(std::string_view route, std::string_view method, int status, double seconds) {
    Shard& shard = shardOfThisThread();
    std::lock_guard lock(shard.mutex);
    KeyView key{route, method, status};
    // The lookup uses views, so strings are allocated only the first time this shard sees the key.
    auto counted = shard.requests.find(key);
    if (counted == shard.requests.end())
        counted =
            shard.requests.emplace(RequestKey{std::string(route), std::string(method), status}, 0).first;
    ++counted->second;
    auto timed = shard.latency.find(route);
    if (timed == shard.latency.end()) timed = shard.latency.emplace(std::string(route), Histogram{}).first;
    Histogram& h = timed->second;
    for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
        // Buckets are cumulative: with bounds 0.1, 0.5 and 1, a request of 0.3 s raises the last
        // two. One slower than the last bound raises no bucket and shows only in count.
        if (seconds <= BUCKETS[i]) ++h.counts[i];
    }
    ++h.count;
    h.sum += seconds;
}

void Metrics::rateLimited(bool byDevice) {
    (byDevice ? _rateLimitedDevice : _rateLimitedAddress).fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t Metrics::requests(std::string_view route, std::string_view method, int status) const {
    std::uint64_t total = 0;
    KeyView key{route, method, status};
    // The same key can sit in several shards, since any thread may have answered the route; a
    // shard without it adds nothing.
    for (Shard& shard : _shards) {
        std::lock_guard lock(shard.mutex);
        if (auto it = shard.requests.find(key); it != shard.requests.end()) total += it->second;
    }
    return total;
}

std::string Metrics::render() const {
    std::string out;
    // These keys are views into the shards' own strings and are read after the locks are released,
    // so shard entries must not be erased or relocated; the code here only adds them.
    std::map<KeyView, std::uint64_t> requests;
    std::map<std::string, Histogram, std::less<>> latency;
    for (Shard& shard : _shards) {
        std::lock_guard lock(shard.mutex);
        for (const auto& [key, count] : shard.requests) {
            // Inserts zero for a new key and finds the existing entry otherwise, so the addition
            // below serves both: 3 in one shard and 2 in another give 5.
            auto [it, fresh] = requests.emplace(key.view(), 0);
            it->second += count;
        }
        for (const auto& [route, h] : shard.latency) {
            Histogram& sum = latency[route];
            for (std::size_t i = 0; i < BUCKETS.size(); ++i) sum.counts[i] += h.counts[i];
            sum.count += h.count;
            sum.sum += h.sum;
        }
    }
    out += "# HELP keno_http_requests_total Requests answered, by route pattern, method and status.\n";
    out += "# TYPE keno_http_requests_total counter\n";
    for (const auto& [key, count] : requests) {
        const auto& [route, method, status] = key;
        // Doubled braces are fmt's escape for the literal braces around the labels.
        out += fmt::format("keno_http_requests_total{{route=\"{}\",method=\"{}\",status=\"{}\"}} {}\n",
                           labelValue(route), labelValue(method), status, count);
    }
    out += "# HELP keno_http_request_duration_seconds Time spent answering a request.\n";
    out += "# TYPE keno_http_request_duration_seconds histogram\n";
    for (const auto& [route, h] : latency) {
        std::string label = labelValue(route);
        for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
            // The counts are already cumulative from observe, so they are printed without a
            // running sum.
            out += fmt::format("keno_http_request_duration_seconds_bucket{{route=\"{}\",le=\"{}\"}} {}\n",
                               label, BUCKETS[i], h.counts[i]);
        }
        // The +Inf bucket must equal the total count, so it is taken from count, which includes
        // requests slower than the last bound.
        out += fmt::format("keno_http_request_duration_seconds_bucket{{route=\"{}\",le=\"+Inf\"}} {}\n",
                           label, h.count);
        out += fmt::format("keno_http_request_duration_seconds_sum{{route=\"{}\"}} {}\n", label, h.sum);
        out += fmt::format("keno_http_request_duration_seconds_count{{route=\"{}\"}} {}\n", label, h.count);
    }
    out += "# HELP keno_storage_errors_total Storage calls that failed.\n";
    out += "# TYPE keno_storage_errors_total counter\n";
    out += fmt::format("keno_storage_errors_total {}\n", storageErrors());
    out += "# HELP keno_rate_limited_total Requests refused with 429, by the bucket that ran dry.\n";
    out += "# TYPE keno_rate_limited_total counter\n";
    out += fmt::format("keno_rate_limited_total{{scope=\"address\"}} {}\n", _rateLimitedAddress.load());
    out += fmt::format("keno_rate_limited_total{{scope=\"device\"}} {}\n", _rateLimitedDevice.load());
    out += "# HELP keno_http_connections_open Client connections currently open.\n";
    out += "# TYPE keno_http_connections_open gauge\n";
    out += fmt::format("keno_http_connections_open {}\n", _openConnections.load());
    return out;
}

}  // namespace server
