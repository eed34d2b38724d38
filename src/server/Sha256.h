#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// FIPS 180-4 SHA-256. Small and dependency-free: the server hashes device secrets and the admin token,
// nothing bulky.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void update(std::string_view data);
    void update(const std::uint8_t* data, std::size_t size);
    // The object is spent afterwards.
    Digest finish();

    static Digest of(std::string_view data);
    static std::string hex(const Digest& digest);

private:
    void block(const std::uint8_t* chunk);

    std::array<std::uint32_t, 8> _state;
    std::array<std::uint8_t, 64> _buffer{};
    std::size_t _buffered = 0;
    std::uint64_t _totalBytes = 0;
};

// Compares without an early exit, so the time taken does not tell how many leading bytes matched.
bool constantTimeEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t size);
bool constantTimeEqual(const Sha256::Digest& a, const Sha256::Digest& b);

}  // namespace server
