/*
 * Computes SHA-256 digests piece by piece and compares byte strings without an early exit. Both
 * update() overloads feed one path: whole 64-byte blocks go to block() straight from the caller's
 * memory, and leftovers collect in _buffer until it is full. finish() sends the padding through
 * that same update(), so it alters the state it reads; calling anything further on the object
 * would continue from padded data. of() runs the whole sequence on a fresh object.
 */
#include "server/Sha256.h"

#include <cstring>

namespace server {

namespace {

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Needs n from 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

Sha256::Sha256()
    : _state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

void Sha256::update(std::string_view data) {
    update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

void Sha256::update(const std::uint8_t* data, std::size_t size) {
    _totalBytes += size;
    while (size > 0) {
        // Hashing straight from the input is right only with an empty buffer; otherwise newer
        // bytes would be hashed ahead of the buffered ones.
        if (_buffered == 0 && size >= 64) {
            block(data);
            data += 64;
            size -= 64;
            continue;
        }
        // With 60 bytes buffered and 10 arriving, 4 complete the block and the other 6 start the
        // next one.
        std::size_t take = std::min(size, 64 - _buffered);
        std::memcpy(_buffer.data() + _buffered, data, take);
        _buffered += take;
        data += take;
        size -= take;
        if (_buffered == 64) {
            block(_buffer.data());
            _buffered = 0;
        }
    }
}

Sha256::Digest Sha256::finish() {
    // Taken before padding, because update() counts the padding bytes in _totalBytes too.
    std::uint64_t bits = _totalBytes * 8;
    static constexpr std::uint8_t pad[64] = {0x80};
    // Leaves exactly 8 bytes of a block for the length. With 3 bytes buffered the padding is 53,
    // reaching 56; with 60 it is 60, reaching 120, which is 56 into the next block. The result is
    // between 1 and 64, so the 0x80 byte always goes in and pad is long enough.
    std::size_t padLength = (_buffered < 56) ? 56 - _buffered : 120 - _buffered;
    update(pad, padLength);
    std::uint8_t length[8];
    // Most significant byte first: a 3-byte message is 24 bits, so seven zeros and then 24.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // Fills the buffer to 64, so the last block is hashed before _state is read below.
    update(length, 8);
    Digest out{};
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(_state[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(_state[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(_state[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(_state[i]);
    }
    return out;
}

void Sha256::block(const std::uint8_t* chunk) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = (std::uint32_t{chunk[4 * i]} << 24) | (std::uint32_t{chunk[4 * i + 1]} << 16) |
               (std::uint32_t{chunk[4 * i + 2]} << 8) | std::uint32_t{chunk[4 * i + 3]};
    }
    // Each later word depends on words up to 16 places back, so they are built in order. The sums
    // rely on unsigned wrap-around modulo 2^32.
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    std::uint32_t e = _state[4], f = _state[5], g = _state[6], h = _state[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        std::uint32_t ch = (e & f) ^ (~e & g);
        std::uint32_t t1 = h + s1 + ch + K[i] + w[i];
        std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        std::uint32_t t2 = s0 + maj;
        // The order matters: each variable is copied on before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old state rather than replacing it, which chains every block to those before
    // it.
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
    _state[4] += e;
    _state[5] += f;
    _state[6] += g;
    _state[7] += h;
}

Sha256::Digest Sha256::of(std::string_view data) {
    Sha256 hash;
    hash.update(data);
    return hash.finish();
}

std::string Sha256::hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

bool constantTimeEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // A differing bit, once set, stays set to the end. volatile keeps the compiler from dropping
    // the remaining reads and writes of it. Size 0 compares equal.
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < size; ++i) difference = difference | (a[i] ^ b[i]);
    return difference == 0;
}

bool constantTimeEqual(const Sha256::Digest& a, const Sha256::Digest& b) {
    return constantTimeEqual(a.data(), b.data(), a.size());
}

}  // namespace server
