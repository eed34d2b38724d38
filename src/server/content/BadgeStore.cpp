/*
 * Keeps badge pictures as plain files in one folder and serves them from a bounded copy in memory.
 * Names are checked before a path is built, and a picture's type comes from its first bytes, not
 * its name. A cached copy is used only while the file's inode, size and change time still match,
 * so files replaced on disk are noticed without a notice to the cache. The mutex guards the cache
 * map and its byte count; file reading and hashing happen outside it. Uploads go to a temporary
 * file that is renamed into place.
 */
#include "server/content/BadgeStore.h"

#include "server/Sha256.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace server {

namespace fs = std::filesystem;

// A failure to create the folder is not reported here; usable() is the way to find out before
// serving.
BadgeStore::BadgeStore(std::string directory) : _directory(std::move(directory)) {
    std::error_code ignored;
    fs::create_directories(_directory, ignored);
}

bool BadgeStore::usable(std::string* error) const {
    std::error_code ec;
    if (fs::is_directory(_directory, ec)) return true;
    if (error != nullptr) *error = "the badge folder " + _directory + " is not a folder";
    return false;
}

// With no slash allowed and a letter or digit first, a name cannot leave the folder or be "." or
// "..". The same rule shuts out the ".upload-" files that write() creates.
bool BadgeStore::isValidName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    // Spelt out as ASCII ranges, so the result does not depend on the locale as std::isalnum
    // would.
    auto plain = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!plain(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [&](char c) { return plain(c) || c == '.' || c == '_' || c == '-'; });
}

// An empty result means "not a picture" and is what serve and write test for. Only the leading
// bytes are looked at; the rest of the picture is not decoded.
std::string BadgeStore::contentTypeOf(const std::string& bytes) {
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() >= 8 && bytes.compare(0, 8, kPng, 8) == 0) return "image/png";
    // char may be signed, in which case the byte 0xFF would compare as -1, hence the casts.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return "image/jpeg";
    return {};
}

namespace {

// Opens a regular file without following a link; -1 otherwise.
int openRegular(const std::string& path, struct stat& info, off_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type
    // check that follows then turns the pipe away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    // The check is made on the open descriptor, so it holds for the very file that will be read,
    // even if the path is replaced in between. It also refreshes the caller's info.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readAll(int fd, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A signal can interrupt a read before any byte arrives; that is a retry, not an error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // If the file shrank or a read failed, the text is cut to what really arrived instead of
    // ending in zero bytes.
    bytes.resize(done);
    return bytes;
}

}  // namespace

// Returns null for a bad name, a missing or irregular file, or bytes of unknown type. The result
// is shared and const, so callers can go on using it after the cache has dropped it.
std::shared_ptr<const BadgeStore::Served> BadgeStore::serve(const std::string& name) const {
    if (!isValidName(name)) return nullptr;
    const std::string path = _directory + "/" + name;
    // A picture already in memory costs one lstat: the same regular file (not a link put in its place),
    // unchanged since it was read, is served from the copy without opening it.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // The file is gone or is no longer regular, so its copy is dropped and stops counting
        // towards the cache bound.
        forget(name);
        return nullptr;
    }
    if (auto cached = cachedCopy(name, info)) return cached;
    // Files may be put into the folder by other means than write(), so reading allows four times
    // the upload limit.
    const int fd = openRegular(path, info, static_cast<off_t>(4 * MAX_BYTES));
    if (fd < 0) return nullptr;
    // openRegular has filled info from the opened file, which may be newer than the one lstat saw,
    // and another thread may have cached it meanwhile; a second look can save the read and the
    // hash.
    if (auto cached = cachedCopy(name, info)) {
        ::close(fd);
        return cached;
    }
    // The change time in one number: 5 s and 7 ns become 5'000'000'007. Writing to a file updates
    // it even when the size stays the same.
    const std::int64_t changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    auto served = std::make_shared<Served>();
    served->bytes = readAll(fd, static_cast<std::size_t>(info.st_size));
    ::close(fd);
    served->contentType = contentTypeOf(served->bytes);
    if (served->contentType.empty()) return nullptr;
    // The tag depends on the content alone, so it survives a restart and a file rewritten with
    // equal bytes. The quotes are part of an HTTP entity tag.
    served->etag = "\"" + Sha256::hex(Sha256::of(served->bytes)).substr(0, 32) + "\"";
    // Taken only now, so a slow disk or a large hash does not hold up threads that find their
    // picture in the cache.
    std::lock_guard lock(_mutex);
    // The old copy's size has to be subtracted before the new one is added, or replaced pictures
    // would be counted twice in _cachedBytes.
    if (auto old = _cache.find(name); old != _cache.end()) {
        _cachedBytes -= old->second.served->bytes.size();
        _cache.erase(old);
    }
    // Pictures are small and few; a folder that outgrows the bound starts over rather than evicting.
    if (_cachedBytes + served->bytes.size() > MAX_CACHED_BYTES) {
        // Requests still sending one of these pictures hold their own shared pointer, so clearing
        // the map does not pull the bytes away from them.
        _cache.clear();
        _cachedBytes = 0;
    }
    _cachedBytes += served->bytes.size();
    // Stored with the inode, size and change time that cachedCopy compares on the next request.
    _cache[name] = Cached{info.st_ino, std::uintmax_t(info.st_size), changedNs, served};
    return served;
}

void BadgeStore::forget(const std::string& name) const {
    std::lock_guard lock(_mutex);
    if (auto it = _cache.find(name); it != _cache.end()) {
        _cachedBytes -= it->second.served->bytes.size();
        _cache.erase(it);
    }
}

// All three marks must match: a rename over the name brings another inode, and an edit in place
// moves the change time. A mismatch leaves the old entry where it is; serve replaces it after
// reading the file.
std::shared_ptr<const BadgeStore::Served> BadgeStore::cachedCopy(const std::string& name,
                                                                  const struct stat& info) const {
    const std::int64_t changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    std::lock_guard lock(_mutex);
    auto it = _cache.find(name);
    if (it == _cache.end() || it->second.inode != info.st_ino || it->second.size != std::uintmax_t(info.st_size) ||
        it->second.changedNs != changedNs)
        return nullptr;
    return it->second.served;
}

// Reads straight from disk past the cache and does not check the type, so the result may be
// something other than a picture.
std::optional<std::string> BadgeStore::read(const std::string& name) const {
    if (!isValidName(name)) return std::nullopt;
    const std::string path = _directory + "/" + name;
    // O_NOFOLLOW and the fstat on the open descriptor: a link or a folder put there is never served,
    // and the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(4 * MAX_BYTES)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

bool BadgeStore::exists(const std::string& name) const {
    if (!isValidName(name)) return false;
    struct stat info {};
    // lstat looks at the entry itself, so a link counts as absent even if it leads to a regular
    // file. The content is not examined.
    return ::lstat((_directory + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Checks name, size and type before touching the disk. On failure it returns false with a text in
// error, and a file already stored under the name stays as it was.
bool BadgeStore::write(const std::string& name, const std::string& bytes, std::string& error) {
    if (!isValidName(name)) {
        error = "a badge name is a letter or digit followed by up to 127 of A-Z a-z 0-9 . _ -";
        return false;
    }
    if (bytes.size() > MAX_BYTES) {
        error = "a badge picture is at most 1 MiB";
        return false;
    }
    if (contentTypeOf(bytes).empty()) {
        error = "a badge picture must be a PNG or a JPEG";
        return false;
    }
    // The process id separates processes and the atomic counter separates threads: process 4242
    // writes .upload-4242-0.tmp, then .upload-4242-1.tmp.
    static std::atomic<unsigned> counter{0};
    const std::string temp =
        _directory + "/.upload-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    // O_EXCL makes the open fail if the name already exists, so two uploads never write into the
    // same file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("cannot write the badge folder: ") + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // write() may take only part of the data, so the loop goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the rename, so the final name is not given to a file whose
    // content is still only in memory.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // Both paths are in one folder, where rename replaces the target in a single step: a reader
    // sees the old picture or the new one, never a part of it.
    if (!ok || ::rename(temp.c_str(), (_directory + "/" + name).c_str()) != 0) {
        error = std::string("cannot store the badge: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::vector<BadgeStore::Badge> BadgeStore::list() const {
    std::vector<Badge> out;
    std::error_code ec;
    // With an error code passed in, a folder that cannot be opened gives an empty list rather than
    // an exception.
    for (const auto& entry : fs::directory_iterator(_directory, ec)) {
        const std::string name = entry.path().filename().string();
        if (!isValidName(name) || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        const std::optional<std::string> bytes = read(name);
        if (!bytes) continue;
        // A file with a valid name but unknown content is listed too, with an empty type, although
        // serve would not deliver it.
        out.push_back({name, bytes->size(), contentTypeOf(*bytes)});
    }
    // Directory order is unspecified, so sorting keeps the answer stable from call to call.
    std::sort(out.begin(), out.end(), [](const Badge& a, const Badge& b) { return a.name < b.name; });
    return out;
}

}  // namespace server
