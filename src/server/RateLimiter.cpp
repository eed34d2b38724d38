/*
 * Limits calls per key with token buckets that refill by arithmetic instead of a timer. Each
 * bucket stores a token count and the time it was brought up to date; allow() credits the time
 * since then, capped at the burst, before taking a token. The times come from the caller, so calls
 * on one limiter must share a clock.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace server {

namespace {

bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan", hence isfinite(); the end check refuses trailing text
    // such as "5x".
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

bool RateLimit::parse(std::string_view text, RateLimit& out) {
    RateLimit parsed;
    auto colon = text.find(':');
    if (!parseNumber(text.substr(0, colon), parsed.perSecond) || parsed.perSecond <= 0) return false;
    parsed.burst = parsed.perSecond * 2;
    if (colon != std::string_view::npos &&
        (!parseNumber(text.substr(colon + 1), parsed.burst) || parsed.burst < 1)) {
        return false;
    }
    // Reached only when both numbers pass, so a failed parse leaves `out` as it was.
    out = parsed;
    return true;
}

RateLimiter::RateLimiter(RateLimit limit, std::size_t pruneAbove) : _limit(limit), _pruneAbove(pruneAbove) {}

bool RateLimiter::allow(std::string_view key, double nowSeconds) {
    std::lock_guard lock(_mutex);
    auto it = _buckets.find(std::string(key));
    if (it == _buckets.end()) {
        // Pruning comes before the insert: the new bucket is full and would be dropped at once.
        if (_buckets.size() >= _pruneAbove) prune(nowSeconds);
        it = _buckets.emplace(std::string(key), Bucket{_limit.burst, nowSeconds}).first;
    } else {
        double elapsed = std::max(0.0, nowSeconds - it->second.updatedAt);
        // At 5 per second with burst 10, an empty bucket holds 1.5 tokens after 0.3 s, so the call
        // passes and leaves 0.5.
        it->second.tokens = std::min(_limit.burst, it->second.tokens + elapsed * _limit.perSecond);
        it->second.updatedAt = nowSeconds;
    }
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

bool RateLimiter::available(std::string_view key, double nowSeconds) const {
    std::lock_guard lock(_mutex);
    auto it = _buckets.find(std::string(key));
    if (it == _buckets.end()) return _limit.burst >= 1.0;
    double elapsed = std::max(0.0, nowSeconds - it->second.updatedAt);
    return std::min(_limit.burst, it->second.tokens + elapsed * _limit.perSecond) >= 1.0;
}

std::size_t RateLimiter::trackedKeys() const {
    std::lock_guard lock(_mutex);
    return _buckets.size();
}

// The caller must hold _mutex; it is not recursive, so it cannot be locked again here.
void RateLimiter::prune(double nowSeconds) {
    std::erase_if(_buckets, [&](const auto& entry) {
        const Bucket& b = entry.second;
        return b.tokens + std::max(0.0, nowSeconds - b.updatedAt) * _limit.perSecond >= _limit.burst;
    });
}

}  // namespace server
