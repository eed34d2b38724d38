#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Bytes from the operating system's generator, for identities and secrets that must not be guessed.
// The game's seeded engine::Random is for play, never for these.
class SecureRandom {
public:
    // False when the system could not supply them (the buffer is then wiped).
    static bool fill(void* buffer, std::size_t size);
    static std::optional<std::string> bytes(std::size_t count);
    // Lower-case hex of `count` random bytes.
    static std::optional<std::string> hex(std::size_t count);
};
