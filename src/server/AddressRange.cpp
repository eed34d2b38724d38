/*
 * Matches numeric addresses against CIDR ranges and uses that to find the client behind a chain of
 * proxies. Both sides of a comparison become 16 bytes, with IPv4 in its mapped IPv6 form, so a
 * single masked byte loop covers both families.
 */
#include "server/AddressRange.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>

namespace server {

namespace {

std::optional<std::array<std::uint8_t, 16>> toBytes(std::string_view text, bool& wasV4) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    wasV4 = address.is_v4();
    if (address.is_v4()) {
        return boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, address.to_v4()).to_bytes();
    }
    return address.to_v6().to_bytes();
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<AddressRange> AddressRange::parse(std::string_view text) {
    std::size_t slash = text.find('/');
    bool v4 = false;
    auto bytes = toBytes(text.substr(0, slash), v4);
    if (!bytes) return std::nullopt;
    int prefix = v4 ? 32 : 128;
    if (slash != std::string_view::npos) {
        std::string_view digits = text.substr(slash + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        // The end check refuses trailing characters such as "8x"; the range check uses the family
        // of the address, so /33 fails for IPv4 but not for IPv6.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || prefix < 0 ||
            prefix > (v4 ? 32 : 128)) {
            return std::nullopt;
        }
    }
    AddressRange range;
    range._bytes = *bytes;
    // The mapped form puts 96 fixed bits before an IPv4 address, so /8 is stored as 104.
    range._prefix = v4 ? prefix + 96 : prefix;
    return range;
}

bool AddressRange::contains(std::string_view address) const {
    bool v4 = false;
    auto bytes = toBytes(address, v4);
    if (!bytes) return false;
    int bits = _prefix;
    for (std::size_t i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        // An IPv4 /12 is stored as 108: thirteen whole bytes are compared, then 4 bits remain and
        // the mask is 0xF0. Bytes past the prefix are never compared.
        std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
        if (((*bytes)[i] & mask) != (_bytes[i] & mask)) return false;
    }
    return true;
}

bool AddressRange::anyContains(const std::vector<AddressRange>& ranges, std::string_view address) {
    for (const AddressRange& range : ranges) {
        if (range.contains(address)) return true;
    }
    return false;
}

std::string clientAddressBehindProxies(std::string_view peer, std::string_view forwardedFor,
                                       const std::vector<AddressRange>& trustedProxies) {
    std::string client(peer);
    if (!AddressRange::anyContains(trustedProxies, peer)) return client;
    // Reads right to left. For "A, B, P" with only P trusted, P is accepted, B becomes the client
    // and A is never looked at. If every entry is trusted, the leftmost is returned; an empty
    // entry does not parse and ends the walk.
    while (!forwardedFor.empty()) {
        std::size_t comma = forwardedFor.rfind(',');
        std::string_view entry =
            trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        bool v4 = false;
        if (!toBytes(entry, v4)) break;
        client = std::string(entry);
        if (!AddressRange::anyContains(trustedProxies, entry)) break;
    }
    return client;
}

}  // namespace server
