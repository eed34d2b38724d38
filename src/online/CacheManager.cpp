/*
 * Serves pictures by URL, looking in memory, then in the indexed files on disk, then over HTTP.
 * getTextureByUrl derives a file name that keys three shared maps: _items (the index), _textures
 * (decoded pictures) and _retryAfterMs (failed downloads). A decoded download goes through
 * saveData, which writes the file before its index entry; getTexture drops an entry whose file no
 * longer matches, so it is fetched anew. The free-space check guards saveData and, once space runs
 * short, stays off until the app resumes.
 */
#include "online/CacheManager.h"

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/HttpClient.h"
#include "online/DownloadContext.h"
#include "online/VelmoraWebServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

CacheManager* CacheManager::_instance = nullptr;

namespace {

// Shared by fileNameForUrl and isPlainFileName: both must agree on this set, or escaped names
// would be refused for the disk.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

CacheManager::CacheManager(std::string dataDirectory, std::string name)
    : engine::Object(std::move(name)), _dataDirectory(std::move(dataDirectory)) {
    _instance = this;
    if (_dataDirectory.empty()) {
        if (engine::AppInfo* app = engine::AppInfo::instance()) _dataDirectory = app->dataDirectory().string();
    }
    _cacheDirectoryPath = (fs::path(_dataDirectory) / CACHE_DIRECTORY).string();
    _cachePath = (fs::path(_dataDirectory) / CACHE_FILE_NAME).string();
    // Needs both paths set above.
    load();
}

CacheManager::~CacheManager() {
    // Another manager may have taken over _instance since; only the current holder clears it.
    if (_instance == this) _instance = nullptr;
}

void CacheManager::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Each escaped byte becomes three, so the reserve covers the worst case. Example: "a/b?c" gives
// "a%2Fb%3Fc", since '/' is 0x2F (high half 2, low half 15, written F). With no slash left, a
// whole URL is one name in one folder.
std::string CacheManager::fileNameForUrl(const std::string& url) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size() * 3);
    for (unsigned char c : url) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The weaker check, enough for names that live only in memory. A NUL is refused because c_str()
// would end the path there and name another file.
bool CacheManager::isSafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool CacheManager::isPlainFileName(const std::string& name) {
    // The length counts escaped bytes: 86 escaped ones already take 258, too long for the disk.
    if (!isSafeName(name) || name.size() > MAX_FILE_NAME_BYTES) return false;
    for (unsigned char c : name) {
        if (!isUnreserved(c) && c != '%') return false;
    }
    return true;
}

void CacheManager::load() {
    std::error_code ec;
    fs::create_directories(_cacheDirectoryPath, ec);
    // Without a readable index the cache simply starts empty.
    const std::optional<std::string> text = readWhole(_cachePath);
    if (!text) return;
    std::string error;
    const std::optional<engine::Json> json = engine::parseJson(*text, &error);
    // The tests below run left to right: json is checked before it is dereferenced, and a
    // non-object stops there, before the default iterator could be compared with end().
    auto items = json && json->is_object() ? json->find("_items") : engine::Json::const_iterator();
    if (!json || !json->is_object() || items == json->end() ||
        !_items.readJson(*items, [](const std::string& key) { return isPlainFileName(key); }, &error)) {
        engine::Log::warn("Cache Manager parsing error: {}", error.empty() ? "no _items" : error);
        return;
    }
}

// The temporary file sits beside the target, which keeps the rename on one file system, where it
// replaces the old file in one step. A failure up to and including the rename leaves the target as
// it was.
bool CacheManager::writeWhole(const std::string& path, const std::string& bytes) {
    // With the process id, keeps two writes from sharing a temporary file.
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the write before any byte went out, so it is tried again. A short
        // write only advances done, and the loop sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the final name cannot reach the disk ahead of its bytes.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or flush the folder does not change the result, as the rename has already
    // happened.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool CacheManager::save() {
    const engine::Json json{{"_items", _items.toJson()}};
    if (!writeWhole(_cachePath, engine::dumpJson(json))) {
        engine::Log::warn("Cache Manager: the index could not be written ({})", std::strerror(errno));
        return false;
    }
    return true;
}

bool CacheManager::saveData(const std::string& data, const std::string& path, const std::string& fileName,
                            int version) {
    if (!isPlainFileName(fileName) || data.size() > MAX_DOWNLOAD_BYTES) return false;
    if (!hasMinimumRequiredDiskSpace()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!writeWhole((fs::path(path) / fileName).string(), data)) {
        engine::Log::warn("Cache Manager: {} could not be written", fileName);
        return false;
    }
    // The file is in place, so the index may name it now. An existing entry is updated rather than
    // added twice.
    if (CacheItem* item = _items.lookup(fileName)) {
        item->setFileSize(static_cast<long long>(data.size()));
        item->setVersion(version);
    } else {
        CacheItem added;
        added.setFileName(fileName);
        added.setVersion(version);
        added.setFileSize(static_cast<long long>(data.size()));
        _items.add(fileName, added);
    }
    // A failed index write is only logged: the file exists and _items already knows it for this
    // run.
    save();
    return true;
}

// Acts on indexed names only. The decoded copy in _textures is left alone; tryFixBrokenTexture
// erases that itself.
void CacheManager::deleteData(const std::string& path, const std::string& fileName) {
    if (!isSafeName(fileName) || !_items.contains(fileName)) return;
    _items.remove(fileName);
    std::error_code ec;
    fs::remove(fs::path(path) / fileName, ec);
    save();
}

void CacheManager::saveTexture(const engine::Texture& texture, const std::string& fileName, int version) {
    const std::string png = texture.encodeToPNG();
    if (!png.empty()) saveData(png, _cacheDirectoryPath, fileName, version);
}

CacheManager::Picture CacheManager::getTexture(const std::string& fileName) {
    if (!isSafeName(fileName)) return nullptr;
    if (auto it = _textures.find(fileName); it != _textures.end()) return it->second;
    CacheItem* item = _items.lookup(fileName);
    if (item == nullptr) return nullptr;
    const std::string path = (fs::path(_cacheDirectoryPath) / fileName).string();
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::optional<std::string> bytes;
    // ec comes first because size means nothing after an error. Comparing sizes before reading
    // rejects a file cut from 5000 to 4096 bytes without loading it.
    if (!ec && static_cast<long long>(size) == item->fileSize() && size <= MAX_DOWNLOAD_BYTES) bytes = readWhole(path);
    auto picture = std::make_shared<engine::Texture>();
    std::string why;
    if (!bytes || !picture->loadImage(*bytes, &why)) {
        // Gone, cut short, replaced or unreadable: dropped so the next request fetches it again.
        engine::Log::warn("Cache Manager: {} is {}; fetched again on the next request", fileName,
                          !bytes ? "missing or of another size than indexed" : "not a picture (" + why + ")");
        deleteData(_cacheDirectoryPath, fileName);
        return nullptr;
    }
    _textures[fileName] = picture;
    return picture;
}

CacheManager::Picture CacheManager::tryFixBrokenTexture(Picture texture, bool decoded, const std::string& fileName,
                                                        bool returnBlankTextureOnError) {
    if (texture && decoded) return texture;
    deleteData(_cacheDirectoryPath, fileName);
    _textures.erase(fileName);
    return returnBlankTextureOnError ? engine::Texture::blank() : nullptr;
}

void CacheManager::getTextureByUrl(const std::string& url, OnTexture onComplete, const std::string& fileNameOverride,
                                   bool useBlankTextureOnError) {
    if (url.empty()) {
        if (onComplete) onComplete(nullptr);
        return;
    }
    // An override is used unescaped, hence the check below. Two URLs given the same override share
    // one picture and one retry time.
    const std::string fileName = fileNameOverride.empty() ? fileNameForUrl(url) : fileNameOverride;
    if (!isSafeName(fileName)) {
        engine::Log::warn("Cache Manager: refused the file name \"{}\"", fileName);
        if (onComplete) onComplete(useBlankTextureOnError ? engine::Texture::blank() : nullptr);
        return;
    }
    if (Picture cached = getTexture(fileName)) {
        if (onComplete) onComplete(cached);
        return;
    }
    // A failure at 1,000,000 ms with a wait of 300,000 ms is answered from here until 1,300,000
    // ms; from that instant the mark is erased and a request goes out.
    if (auto failed = _retryAfterMs.find(fileName); failed != _retryAfterMs.end()) {
        if (engine::Clock::nowMs() < failed->second) {
            if (onComplete) onComplete(useBlankTextureOnError ? engine::Texture::blank() : nullptr);
            return;
        }
        _retryAfterMs.erase(failed);
    }
    engine::HttpClient* http = VelmoraWebServices::instance()->installedHttpClient();
    // No retry mark is set here, so a client installed later is used on the next request.
    if (http == nullptr) {
        if (onComplete) onComplete(nullptr);
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    // The answer may come after the manager is gone; the callback then returns without calling
    // onComplete.
    engine::Ref<CacheManager> self = refAs<CacheManager>();
    http->send(std::move(request), [self, fileName, onComplete, useBlankTextureOnError](
                                       const engine::HttpResponse& response) {
        if (!self) return;
        if (response.state != engine::HttpState::FINISHED) {
            // No answer means the short wait, and null even when a blank picture was asked for.
            self->rememberFailure(fileName, NO_ANSWER_RETRY_MS);
            if (onComplete) onComplete(nullptr);
            return;
        }
        // An error page is not a picture to keep; the caller still gets its blank one.
        if (!response.isSuccess() || response.body.size() > MAX_DOWNLOAD_BYTES) {
            engine::Log::warn("Cache Manager: {} answered HTTP {} with {} bytes; not stored", fileName,
                              response.statusCode, response.body.size());
            self->rememberFailure(fileName, FAILED_ANSWER_RETRY_MS);
            if (onComplete) onComplete(useBlankTextureOnError ? engine::Texture::blank() : nullptr);
            return;
        }
        auto picture = std::make_shared<engine::Texture>();
        // Decoded before saving, so a body that is not a picture is never written to the cache
        // folder.
        const bool decoded = picture->loadImage(response.body);
        if (decoded) {
            const int version = engine::Random::range(0, 10000);
            // This also fails for low space or a write error. A plain name is then not kept in
            // memory either: the caller still gets the picture, and the next request downloads it
            // again.
            if (self->saveData(response.body, self->_cacheDirectoryPath, fileName, version)) {
                self->_textures[fileName] = picture;
            } else if (!isPlainFileName(fileName)) {
                // Too long for a file: kept for this run only.
                self->_textures[fileName] = picture;
            }
        }
        if (decoded) {
            self->_retryAfterMs.erase(fileName);
        } else {
            self->rememberFailure(fileName, FAILED_ANSWER_RETRY_MS);
        }
        Picture result = self->tryFixBrokenTexture(decoded ? picture : nullptr, decoded, fileName,
                                                   useBlankTextureOnError);
        if (onComplete) onComplete(result);
    });
}

void CacheManager::rememberFailure(const std::string& fileName, std::int64_t retryMs) {
    // Replaces any earlier deadline, so each failure starts the wait anew.
    _retryAfterMs[fileName] = engine::Clock::nowMs() + retryMs;
}

void CacheManager::releaseTexture(const std::string& fileName) {
    // The file and its index entry stay, so the next getTexture decodes it again. Holders of the
    // shared pointer keep their picture.
    _textures.erase(fileName);
}

void CacheManager::clear() {
    _items.clear();
    _textures.clear();
    _retryAfterMs.clear();
    DownloadContext::clear();
    std::error_code ec;
    if (fs::exists(_cacheDirectoryPath, ec)) {
        fs::remove_all(_cacheDirectoryPath, ec);
        fs::create_directories(_cacheDirectoryPath, ec);
    }
    // No empty index is written back, since load treats a missing one as empty.
    fs::remove(_cachePath, ec);
}

int CacheManager::currentDiskSpaceMegabytes() {
    if (_diskSpaceProbe) {
        const int probed = _diskSpaceProbe();
        if (probed >= 0) return probed;
        engine::Log::warn("DiskUtils ERROR: the free space could not be read");
        return MINIMUM_AVAILABLE_STORAGE_MEGABYTES;
    }
    struct statvfs info {};
    if (::statvfs(_dataDirectory.empty() ? "." : _dataDirectory.c_str(), &info) != 0) {
        engine::Log::warn("DiskUtils ERROR: {}", std::strerror(errno));
        // A failed reading counts as just enough: 50 passes the >= 50 test, so storing goes on.
        return MINIMUM_AVAILABLE_STORAGE_MEGABYTES;
    }
    // Widened before multiplying, so narrow block counts cannot overflow. Example: 25,600 blocks
    // of 4096 bytes are 104,857,600 bytes, or 100 MB. The cap of 2^30 below keeps the result
    // inside an int.
    const unsigned long long free = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return static_cast<int>(std::min<unsigned long long>(free / (1024 * 1024), 1u << 30));
}

bool CacheManager::hasMinimumRequiredDiskSpace() {
    // Once space was short, the disk is not asked again until onApplicationPause(false) raises the
    // flag.
    if (!_hasMinimumRequiredDiskSpace) return false;
    _hasMinimumRequiredDiskSpace = currentDiskSpaceMegabytes() >= MINIMUM_AVAILABLE_STORAGE_MEGABYTES;
    return _hasMinimumRequiredDiskSpace;
}

void CacheManager::onApplicationPause(bool paused) {
    if (!paused) _hasMinimumRequiredDiskSpace = true;
}
