#include "server/Metrics.h"

#include <fmt/format.h>

namespace server {

namespace {

// Label values are quoted; a backslash, quote or line break inside would end the sample line.
std::string labelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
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

void Metrics::observe(std::string_view route, std::string_view method, int status, double seconds) {
    std::lock_guard lock(_mutex);
    ++_requests[{std::string(route), std::string(method), status}];
    Histogram& h = _latency[std::string(route)];
    for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
        if (seconds <= BUCKETS[i]) ++h.counts[i];
    }
    ++h.count;
    h.sum += seconds;
}

void Metrics::rateLimited(bool byDevice) {
    (byDevice ? _rateLimitedDevice : _rateLimitedAddress).fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t Metrics::requests(std::string_view route, std::string_view method, int status) const {
    std::lock_guard lock(_mutex);
    auto it = _requests.find({std::string(route), std::string(method), status});
    return it == _requests.end() ? 0 : it->second;
}

std::string Metrics::render() const {
    std::string out;
    std::lock_guard lock(_mutex);
    out += "# HELP keno_http_requests_total Requests answered, by route pattern, method and status.\n";
    out += "# TYPE keno_http_requests_total counter\n";
    for (const auto& [key, count] : _requests) {
        const auto& [route, method, status] = key;
        out += fmt::format("keno_http_requests_total{{route=\"{}\",method=\"{}\",status=\"{}\"}} {}\n",
                           labelValue(route), labelValue(method), status, count);
    }
    out += "# HELP keno_http_request_duration_seconds Time spent answering a request.\n";
    out += "# TYPE keno_http_request_duration_seconds histogram\n";
    for (const auto& [route, h] : _latency) {
        std::string label = labelValue(route);
        for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
            out += fmt::format("keno_http_request_duration_seconds_bucket{{route=\"{}\",le=\"{}\"}} {}\n",
                               label, BUCKETS[i], h.counts[i]);
        }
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
