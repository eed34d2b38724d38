#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// An IPv4 or IPv6 network in CIDR form ("10.0.0.0/8", "fd00::/8"; a bare address is a /32 or /128).
// IPv4-mapped IPv6 peers ("::ffff:10.1.2.3") match IPv4 ranges.
class AddressRange {
public:
    static std::optional<AddressRange> parse(std::string_view text);

    // False for text that is not a numeric address.
    bool contains(std::string_view address) const;

    static bool anyContains(const std::vector<AddressRange>& ranges, std::string_view address);

private:
    // IPv4 is kept as its mapped IPv6 form, so one comparison serves both.
    std::array<std::uint8_t, 16> _bytes{};
    int _prefix = 0;
};

// The client address of a request that came through `peer`: the peer itself unless it is a trusted
// proxy; then the nearest X-Forwarded-For entry (from the right) that is not a trusted proxy. A malformed
// entry ends the walk there, at the last address a trusted proxy vouched for.
std::string clientAddressBehindProxies(std::string_view peer, std::string_view forwardedFor,
                                       const std::vector<AddressRange>& trustedProxies);

}  // namespace server
