/*
 * Fills buffers with random bytes from the system, first through getrandom() and, if that fails,
 * from /dev/urandom. bytes() and hex() build on fill() and pass its failure on as an empty
 * optional, so callers must check the result before use.
 */
#include "online/SecureRandom.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool fillFromGetrandom(unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::getrandom(out + done, size - done, 0);
        if (got < 0) {
            // Interrupted by a signal: the call is repeated with done unchanged.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Kernels or sandboxes without the system call still have the device.
bool fillFromUrandom(unsigned char* out, std::size_t size) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        // A read of zero bytes counts as failure too, since retrying it could loop without end.
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool SecureRandom::fill(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    // The second source starts again at the beginning of the buffer, overwriting whatever the
    // first wrote before it failed.
    if (fillFromGetrandom(out, size) || fillFromUrandom(out, size)) return true;
    std::memset(buffer, 0, size);
    return false;
}

std::optional<std::string> SecureRandom::bytes(std::size_t count) {
    std::string out(count, '\0');
    if (!fill(out.data(), out.size())) return std::nullopt;
    return out;
}

std::optional<std::string> SecureRandom::hex(std::size_t count) {
    std::optional<std::string> raw = bytes(count);
    if (!raw) return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (char c : *raw) {
        // Where char is signed, a byte such as 0xAF would be negative and index outside kDigits.
        // As 175 it gives 175 >> 4 = 10, 'a', and 175 & 15 = 15, 'f'.
        const auto u = static_cast<unsigned char>(c);
        out += kDigits[u >> 4];
        out += kDigits[u & 15];
    }
    return out;
}
