#pragma once

#include <sys/types.h>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

// One running game per data directory. Two copies saving into one store overwrite each other's
// progress (a win vanishes, a spend is undone), so the second start finds this lock and stops before
// it opens the store. The lock is an advisory file lock the kernel drops when its holder ends, however
// it ends: a killed game never leaves a stale one behind.
class DataDirectoryLock {
public:
    struct Holder {
        // The process holding the lock, 0 when it wrote none (yet).
        pid_t pid = 0;
    };

    // The lock, or null with `holder` (and `error` when the lock file itself cannot be used) filled in.
    static std::unique_ptr<DataDirectoryLock> acquire(const std::filesystem::path& dataDirectory,
                                                      Holder& holder, std::string& error);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    static constexpr const char* kFileName = "keno.lock";

private:
    explicit DataDirectoryLock(int fd) : _fd(fd) {}
    int _fd = -1;
};

}  // namespace engine
