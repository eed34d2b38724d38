#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

struct RateLimit {
    double perSecond = 0;
    double burst = 0;

    // "PER_SEC" or "PER_SEC:BURST" (burst defaults to twice the rate). False on anything else, on a
    // rate that is not positive or a burst below one.
    static bool parse(std::string_view text, RateLimit& out);
};

// Token buckets by key (device id, client address). Thread-safe. Full buckets are forgotten once the
// table grows large, so a flood of made-up device ids cannot grow memory without bound: a forgotten
// bucket would have been full anyway.
class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit, std::size_t pruneAbove = 50000);

    // Takes one token from the key's bucket; false when it is empty. `nowSeconds` is a monotonic time.
    bool allow(std::string_view key, double nowSeconds);

    // Whether allow() would succeed now, without taking a token.
    bool available(std::string_view key, double nowSeconds) const;

    std::size_t trackedKeys() const;

private:
    struct Bucket {
        double tokens = 0;
        double updatedAt = 0;
    };

    void prune(double nowSeconds);

    RateLimit _limit;
    std::size_t _pruneAbove;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace server
