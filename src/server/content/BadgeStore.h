#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace server {

// The folder of badge pictures the game downloads. Names are plain file names (a letter or digit, then
// up to 127 of A-Z a-z 0-9 . _ -), so nothing outside the folder can be named; only regular files are
// served, never a link or a folder. Writes go to a temporary file that is renamed over the old one, so
// a reader sees the old picture or the new one, never half of one. Thread-safe.
class BadgeStore {
public:
    static constexpr std::size_t MAX_BYTES = 1024 * 1024;
    // The most picture bytes kept in memory for serving.
    static constexpr std::size_t MAX_CACHED_BYTES = 64 * 1024 * 1024;

    struct Badge {
        std::string name;
        std::uintmax_t size = 0;
        std::string contentType;
    };

    // Creates the folder when missing. `error` is set when it cannot be made.
    explicit BadgeStore(std::string directory);
    bool usable(std::string* error = nullptr) const;
    const std::string& directory() const { return _directory; }

    static bool isValidName(const std::string& name);
    // "image/png", "image/jpeg" or "" from the first bytes.
    static std::string contentTypeOf(const std::string& bytes);

    // A picture as the content route sends it; shared so a cached copy is not copied per request.
    struct Served {
        std::string bytes;
        std::string contentType;
        std::string etag;
    };
    // The picture under a valid name when it is a regular PNG or JPEG file, or null. The bytes and
    // their tag are kept while the file's identity, size and change time stay the same.
    std::shared_ptr<const Served> serve(const std::string& name) const;

    // The bytes of a regular file with a valid name, or nothing.
    std::optional<std::string> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // False (with `error`) when the name or the bytes are refused or the file cannot be written.
    bool write(const std::string& name, const std::string& bytes, std::string& error);
    // Pictures by name.
    std::vector<Badge> list() const;

private:
    struct Cached {
        std::uintmax_t inode = 0, size = 0;
        std::int64_t changedNs = 0;
        std::shared_ptr<const Served> served;
    };

    // The copy in memory when it was read from this very file as it stands (inode, size, change time).
    std::shared_ptr<const Served> cachedCopy(const std::string& name, const struct stat& info) const;
    void forget(const std::string& name) const;

    std::string _directory;
    mutable std::mutex _mutex;
    mutable std::map<std::string, Cached, std::less<>> _cache;
    mutable std::size_t _cachedBytes = 0;
};

}  // namespace server
