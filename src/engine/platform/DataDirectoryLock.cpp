/*
 * Takes an exclusive flock on a file in the data directory and keeps it for as long as the object
 * lives. The holder writes its pid into the file, so that a later acquire that finds the lock
 * taken can report it.
 */
#include "engine/platform/DataDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

std::unique_ptr<DataDirectoryLock> DataDirectoryLock::acquire(const std::filesystem::path& dataDirectory,
                                                              Holder& holder, std::string& error) {
    holder = Holder{};
    error.clear();
    const std::filesystem::path path = dataDirectory / kFileName;
    // O_CLOEXEC keeps a program started by the game from inheriting the descriptor, which would
    // hold the lock after the game ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            // The last byte is never read into, so strtol finds a terminator.
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            if (n > 0) holder.pid = static_cast<pid_t>(std::strtol(text, nullptr, 10));
        } else {
            error = "cannot lock " + path.string() + ": " + std::strerror(why);
        }
        ::close(fd);
        return nullptr;
    }
    // Who holds it, for the copy that finds it taken.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Best effort: the lock is already held.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(fd));
}

DataDirectoryLock::~DataDirectoryLock() {
    // Closing the descriptor releases the lock; the file stays.
    if (_fd >= 0) ::close(_fd);
}

}  // namespace engine
