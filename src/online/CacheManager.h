#pragma once

#include "engine/Object.h"
#include "engine/Texture.h"
#include "online/CacheDictionary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Pictures downloaded from the content server (challenge badges), kept on the device so each is
// fetched once: files in <data>/Cache, their index in <data>/cache.mem, decoded pictures in memory for
// the run. Entries never expire.
//
// What reaches the disk is whole or absent: a file and then the index are written to a temporary
// file, flushed to the disk and renamed into place, and an entry is added only once its file is in
// place, so a kill at any moment leaves an index that parses and names only complete files.
// A scene object that survives scene changes; main thread only.
class CacheManager : public engine::Object {
public:
    static constexpr const char* CACHE_DIRECTORY = "Cache";
    static constexpr const char* CACHE_FILE_NAME = "cache.mem";
    static constexpr int MINIMUM_AVAILABLE_STORAGE_MEGABYTES = 50;
    // Larger downloads are neither stored nor decoded.
    static constexpr std::size_t MAX_DOWNLOAD_BYTES = 2 * 1024 * 1024;
    // Longer names stay in memory only: most file systems refuse them.
    static constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
    // A URL whose answer was not a picture (a badge not uploaded yet, an error page) is asked for
    // again only after this long, so a card shown over and over does not fetch it each time, and
    // one uploaded later still shows. A request that got no answer at all is retried sooner.
    static constexpr std::int64_t FAILED_ANSWER_RETRY_MS = 5 * 60 * 1000;
    static constexpr std::int64_t NO_ANSWER_RETRY_MS = 30 * 1000;

    using Picture = std::shared_ptr<engine::Texture>;
    using OnTexture = std::function<void(Picture)>;

    // `dataDirectory` empty: the app's data directory.
    explicit CacheManager(std::string dataDirectory = {}, std::string name = "CacheManager");
    ~CacheManager() override;

    static CacheManager* instance() { return _instance; }

    // The URL with every byte but A-Z a-z 0-9 - _ . ~ written as %XX (upper-case hex).
    static std::string fileNameForUrl(const std::string& url);
    // Whether a name can be a file of the cache: not empty, "." or "..", only the characters the
    // escaping leaves (and %), at most MAX_FILE_NAME_BYTES.
    static bool isPlainFileName(const std::string& name);

    const std::string& cacheDirectoryPath() const { return _cacheDirectoryPath; }
    const std::string& cachePath() const { return _cachePath; }
    const CacheDictionary& items() const { return _items; }

    // Delivers the picture for `url` (or null): from memory, then from the disk, else downloaded once.
    // Within the retry time of a failed download the failure is delivered again without a request.
    void getTextureByUrl(const std::string& url, OnTexture onComplete, const std::string& fileNameOverride = "",
                         bool useBlankTextureOnError = true);
    // The picture of an indexed file, or null. A file that is gone, of another size than indexed or
    // that does not decode is dropped from the index, so the next request downloads it again.
    Picture getTexture(const std::string& fileName);
    void saveTexture(const engine::Texture& texture, const std::string& fileName, int version);
    // False (nothing written) for a refused name, too many bytes, too little disk space or a write
    // that failed.
    bool saveData(const std::string& data, const std::string& path, const std::string& fileName, int version);
    void deleteData(const std::string& path, const std::string& fileName);
    bool hasFile(const std::string& fileName) const { return isSafeName(fileName) && _items.contains(fileName); }
    void releaseTexture(const std::string& fileName);
    void clear();
    // A picture that did not decode is dropped with its file; the caller gets a blank one or null.
    Picture tryFixBrokenTexture(Picture texture, bool decoded, const std::string& fileName,
                                bool returnBlankTextureOnError = true);

    bool hasMinimumRequiredDiskSpace();
    int currentDiskSpaceMegabytes();
    // Tests: the free megabytes the disk reports (negative: the check fails).
    void setDiskSpaceProbe(std::function<int()> probe) { _diskSpaceProbe = std::move(probe); }

    bool save();
    void load();

    void onApplicationPause(bool paused) override;
    void onDestroy() override;

private:
    // Refuses ".", ".." and "" (and anything with a path separator) before any file is touched.
    static bool isSafeName(const std::string& name);
    bool writeWhole(const std::string& path, const std::string& bytes);
    void rememberFailure(const std::string& fileName, std::int64_t retryMs);

    static CacheManager* _instance;

    std::string _dataDirectory;
    std::string _cacheDirectoryPath;
    std::string _cachePath;
    CacheDictionary _items;
    std::map<std::string, Picture> _textures;
    // File name → the instant (UTC ms) before which a failed download is not tried again.
    std::map<std::string, std::int64_t> _retryAfterMs;
    bool _hasMinimumRequiredDiskSpace = true;
    std::function<int()> _diskSpaceProbe;
};
