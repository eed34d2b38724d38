/*
 * Checks the cache that answers a URL with a picture from memory, from disk or over HTTP, and that
 * holds back for a while after a failed download. The fixture gives each test its own temporary
 * directory, a fake HTTP client that counts requests and a manual clock, so no real network or
 * waiting is involved. A restart is played by making a second CacheManager on the same directory:
 * it starts with empty memory and reads the index in cache.mem. The last test covers the texture
 * decoder that tells a real picture from a broken one.
 */
#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "engine/platform/FakeHttpClient.h"
#include "engine/platform/MemoryPreferences.h"
#include "online/CacheManager.h"
#include "online/VelmoraWebServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using engine::FakeHttpClient;
namespace fs = std::filesystem;

namespace {

// The file name is the whole URL percent-encoded: ":" turns into %3A and "/" into %2F. No path
// separator is left, so the name stays a single entry inside the Cache folder.
const std::string kUrl = "http://127.0.0.1:8787/content/Badges/spin.png";
const std::string kFile = "http%3A%2F%2F127.0.0.1%3A8787%2Fcontent%2FBadges%2Fspin.png";

// The default width of 4 is what tests look at to tell this picture from the blank one. The pixels
// are constant, so repeated calls give equal bytes that can be compared with the file on disk.
std::string pngBytes(int w = 4, int h = 3) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 200);
    return engine::Texture(w, h, rgba).encodeToPNG();
}

std::string slurp(const fs::path& path) {
    // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The order of the members matters: the scoped objects point at the clock and preferences declared
// above them, and http uses the world's dispatcher, so it must be built after the world and
// destroyed before it.
class CacheManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run in parallel out of each other's files.
        dir = fs::temp_directory_path() /
              ("cache-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that died before TearDown may have left files behind under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        VelmoraWebServices::instance()->setHttpClient(&http);
        cache = world.instantiate<CacheManager>(dir.string());
    }
    void TearDown() override {
        // The web services singleton outlives the fixture, so it must let go of http before that
        // member is destroyed.
        VelmoraWebServices::instance()->setHttpClient(nullptr);
        fs::remove_all(dir);
    }
    // Requests the URL and runs frames until the answer is in.
    CacheManager::Picture fetch(CacheManager* c, const std::string& url = kUrl) {
        bool answered = false;
        CacheManager::Picture out;
        c->getTextureByUrl(url, [&](CacheManager::Picture p) {
            answered = true;
            out = std::move(p);
        });
        // An answer given inside the call itself needs no frame. The limit of ten frames turns a
        // lost callback into a failed expectation instead of an endless loop.
        for (int i = 0; i < 10 && !answered; ++i) world.advanceFrames(1);
        EXPECT_TRUE(answered);
        return out;
    }

    engine::ManualClock clock;
    engine::ScopedClock scopedClock{&clock};
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::World world;
    FakeHttpClient http{world.dispatcher()};
    fs::path dir;
    CacheManager* cache = nullptr;
};

}  // namespace

TEST_F(CacheManagerTest, APictureIsFetchedOnceAndServedFromDiskAfterARestart) {
    EXPECT_EQ(CacheManager::fileNameForUrl(kUrl), kFile);
    // Letters and the marks ~ _ - . stay as they are, a space becomes %20, and a character outside
    // ASCII is encoded byte by byte from its UTF-8 form, here C3 9C.
    EXPECT_EQ(CacheManager::fileNameForUrl("a b~_-.Ü"), "a%20b~_-.%C3%9C");
    http.setResponse("GET", kUrl, FakeHttpClient::finished(200, pngBytes()));
    auto first = fetch(cache);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 4);
    EXPECT_EQ(fetch(cache), first) << "the same picture from memory";
    EXPECT_EQ(http.sentCount(), 1u);
    EXPECT_EQ(slurp(dir / "Cache" / kFile), pngBytes());

    const auto index = engine::parseJson(slurp(dir / "cache.mem"));
    ASSERT_TRUE(index);
    // The index keeps two parallel arrays, so the entry at position 0 of _values belongs to the
    // name at position 0 of _keys.
    EXPECT_EQ((*index)["_items"]["_keys"][0], kFile);
    EXPECT_EQ((*index)["_items"]["_values"][0]["_fileSize"], pngBytes().size());

    auto* restarted = world.instantiate<CacheManager>(dir.string(), "Restarted");
    ASSERT_TRUE(fetch(restarted));
    EXPECT_EQ(http.sentCount(), 1u) << "no request after a restart";
    // An empty URL is still answered, but with a null picture and not with the blank one.
    EXPECT_EQ(fetch(cache, "").get(), nullptr);
}

// Two kinds of failure are told apart. When the server answered with something unusable, the
// caller gets the blank picture, a single RGBA pixel of 4 bytes; when no answer came at all, it
// gets null. Neither may leave an index entry or a file.
TEST_F(CacheManagerTest, WhatIsNotAWholePictureIsNeitherStoredNorKept) {
    struct Case {
        const char* what;
        engine::HttpResponse response;
        bool blank;
    };
    // The first 60 bytes still hold the PNG signature and the image header, 33 bytes together, so
    // the cut shows up only when the pixel data is decoded.
    const std::string cut = pngBytes(64, 64).substr(0, 60);
    std::vector<std::uint8_t> huge(4, 0);
    // A 500 is refused although its body is a good picture. In the 2 MiB case a good picture is
    // followed by filler that takes the body past the limit, so size has to be checked apart from
    // decoding.
    const Case cases[] = {
        {"an error page", FakeHttpClient::finished(404, "<html>not found</html>"), true},
        {"a 500 with a picture", FakeHttpClient::finished(500, pngBytes()), true},
        {"text with 200", FakeHttpClient::finished(200, "hello"), true},
        {"a cut body", FakeHttpClient::finished(200, cut), true},
        {"over 2 MiB", FakeHttpClient::finished(200, pngBytes() + std::string(2 * 1024 * 1024, 'x')), true},
        {"no answer", FakeHttpClient::failed("connection refused"), false},
    };
    for (const Case& c : cases) {
        http.clearResponses();
        http.setResponse("GET", kUrl, c.response);
        // Past the wait after the previous case's failure.
        clock.advanceMs(CacheManager::FAILED_ANSWER_RETRY_MS);
        auto picture = fetch(cache);
        if (c.blank) {
            ASSERT_TRUE(picture) << c.what;
            EXPECT_EQ(picture->rawDataSize(), 4u) << c.what;
        } else {
            EXPECT_FALSE(picture) << c.what;
        }
        EXPECT_FALSE(cache->hasFile(kFile)) << c.what;
        EXPECT_FALSE(fs::exists(dir / "Cache" / kFile)) << c.what;
    }
    // A 2049-pixel-wide picture is refused by the decoder before its pixels are allocated.
    engine::Texture wide;
    std::vector<std::uint8_t> row(std::size_t(2049) * 4, 1);
    EXPECT_FALSE(wide.loadImage(engine::Texture(2049, 1, row).encodeToPNG()));
    // A failed load leaves the texture as the one-pixel blank instead of empty or half filled.
    EXPECT_EQ(wide.rawDataSize(), 4u);
}

// A badge not uploaded yet is asked for once per wait, not each time its card shows, and shows once
// it is there.
TEST_F(CacheManagerTest, AFailedDownloadWaitsBeforeItIsTriedAgain) {
    struct Case {
        const char* what;
        engine::HttpResponse response;
        std::int64_t waitMs;
    };
    const Case cases[] = {
        {"not found", FakeHttpClient::finished(404, "{\"success\":false}"),
         CacheManager::FAILED_ANSWER_RETRY_MS},
        {"not a picture", FakeHttpClient::finished(200, "hello"), CacheManager::FAILED_ANSWER_RETRY_MS},
        {"no answer", FakeHttpClient::failed("connection refused"), CacheManager::NO_ANSWER_RETRY_MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended with a stored picture. Unless that is dropped, the fetch below
        // would be served from the cache and send no request.
        cache->clear();
        http.clearResponses();
        http.setResponse("GET", kUrl, c.response);
        const std::size_t before = http.sentCount();
        fetch(cache);
        EXPECT_EQ(http.sentCount(), before + 1);
        // One second short of the wait. The 1000 ms added further down bring the total to exactly
        // waitMs, so a retry must be allowed at that moment and not just after it.
        clock.advanceMs(c.waitMs - 1000);
        // Within the wait the caller gets the blank picture even in the "no answer" case, where
        // the first fetch gave null.
        auto again = fetch(cache);
        EXPECT_EQ(http.sentCount(), before + 1) << "asked again within the wait";
        ASSERT_TRUE(again);
        EXPECT_EQ(again->rawDataSize(), 4u) << "the blank picture";
        // Uploaded meanwhile: after the wait it is fetched, stored and never asked for again.
        http.clearResponses();
        http.setResponse("GET", kUrl, FakeHttpClient::finished(200, pngBytes()));
        clock.advanceMs(1000);
        auto uploaded = fetch(cache);
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(uploaded->width(), 4);
        EXPECT_EQ(http.sentCount(), before + 2);
        EXPECT_TRUE(cache->hasFile(kFile));
        // The waits concern failures alone; a stored picture does not expire with them.
        clock.advanceMs(c.waitMs * 2);
        fetch(cache);
        EXPECT_EQ(http.sentCount(), before + 2);
    }
    // Another URL is not held back by this one's failure.
    cache->clear();
    http.clearResponses();
    http.setResponse("GET", kUrl, FakeHttpClient::finished(404, ""));
    fetch(cache);
    const std::string other = "http://127.0.0.1:8787/content/Badges/win.png";
    http.setResponse("GET", other, FakeHttpClient::finished(200, pngBytes()));
    EXPECT_TRUE(fetch(cache, other));
    EXPECT_TRUE(cache->hasFile(CacheManager::fileNameForUrl(other)));
}

TEST_F(CacheManagerTest, AnIndexedFileThatIsGoneOrChangedIsFetchedAgain) {
    http.setResponse("GET", kUrl, FakeHttpClient::finished(200, pngBytes()));
    ASSERT_TRUE(fetch(cache));
    // Each round starts from a good file, because the round before ended with a fresh download.
    // The new instance has nothing in memory and must therefore judge the file on disk.
    for (const char* what : {"missing", "resized", "garbage"}) {
        auto* fresh = world.instantiate<CacheManager>(dir.string(), what);
        const fs::path file = dir / "Cache" / kFile;
        if (std::string(what) == "missing") fs::remove(file);
        // Two extra bytes make the file's length differ from the _fileSize in the index.
        if (std::string(what) == "resized") std::ofstream(file, std::ios::binary | std::ios::app) << "xx";
        if (std::string(what) == "garbage") {
            std::string bytes = pngBytes();
            // The length and the 8-byte PNG signature stay right, so neither a size check nor a
            // look at the first bytes finds the damage; decoding has to.
            std::fill(bytes.begin() + 8, bytes.end(), 'z');
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
        const std::size_t before = http.sentCount();
        auto picture = fetch(fresh);
        ASSERT_TRUE(picture) << what;
        EXPECT_EQ(picture->width(), 4) << what;
        EXPECT_EQ(http.sentCount(), before + 1) << what;
        // The download must also replace the damaged file, or the next start would have to fetch
        // again.
        EXPECT_EQ(slurp(file), pngBytes()) << what;
    }
}

// "." and the empty name lead to the directory itself and ".." to its parent, so saving or
// deleting under them could reach files outside the cache's own. The file keep.txt stands for such
// a neighbour.
TEST_F(CacheManagerTest, NamesThatAreNotPlainTouchNoFile) {
    std::ofstream(dir / "keep.txt") << "keep";
    for (const char* name : {".", "..", ""}) {
        EXPECT_FALSE(cache->saveData(pngBytes(), dir.string(), name, 1)) << name;
        cache->deleteData(dir.string(), name);
        EXPECT_FALSE(cache->getTexture(name)) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    // An index written by someone else: keys that are not plain names are dropped at load.
    std::ofstream(dir / "cache.mem", std::ios::trunc)
        << R"({"_items":{"_keys":["..","../keep.txt","ok.png"],"_values":[{"_fileName":".."},{"_fileName":"x"},{"_fileName":"ok.png","_fileSize":3}]}})";
    auto* reloaded = world.instantiate<CacheManager>(dir.string(), "Reloaded");
    // Of the three keys just "ok.png" survives. No such file was ever written, so hasFile() here
    // answers from the index and not from the disk.
    EXPECT_EQ(reloaded->items().size(), 1u);
    EXPECT_TRUE(reloaded->hasFile("ok.png"));
    // A URL whose name would be too long for a file is served for the run without being written.
    const std::string longUrl = "http://127.0.0.1/" + std::string(300, 'a') + ".png";
    // The name exceeds the 255 bytes that common file systems allow for one entry.
    http.setResponse("GET", longUrl, FakeHttpClient::finished(200, pngBytes()));
    auto picture = fetch(reloaded, longUrl);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 4);
    EXPECT_FALSE(reloaded->hasFile(CacheManager::fileNameForUrl(longUrl)));
}

TEST_F(CacheManagerTest, LowDiskSpaceStopsWritesUntilTheNextResume) {
    int freeMb = 49;
    cache->setDiskSpaceProbe([&] { return freeMb; });
    http.setResponse("GET", kUrl, FakeHttpClient::finished(200, pngBytes()));
    // Too little space stops the write, not the answer: the caller still gets the downloaded
    // picture.
    ASSERT_TRUE(fetch(cache));
    EXPECT_FALSE(cache->hasFile(kFile));
    freeMb = 500;
    EXPECT_FALSE(cache->hasMinimumRequiredDiskSpace()) << "not asked again until a resume";
    // Pausing and coming back drops the remembered result, so the probe is asked again and now
    // reports 500.
    cache->onApplicationPause(true);
    cache->onApplicationPause(false);
    EXPECT_TRUE(cache->hasMinimumRequiredDiskSpace());
    // A negative result from the probe is reported as exactly the minimum and not passed on.
    freeMb = -1;
    EXPECT_EQ(cache->currentDiskSpaceMegabytes(), CacheManager::MINIMUM_AVAILABLE_STORAGE_MEGABYTES);
}

// Both requests are in flight before either is answered, and they are not merged into one. The
// answers differ in size, 2x2 and then 5x5, so an index entry left from the first would not match
// the file written by the second.
TEST_F(CacheManagerTest, TwoDownloadsOfOneUrlLeaveFileAndEntryAgreeing) {
    http.setHoldResponses(true);
    http.enqueueResponse("GET", kUrl, FakeHttpClient::finished(200, pngBytes(2, 2)));
    http.enqueueResponse("GET", kUrl, FakeHttpClient::finished(200, pngBytes(5, 5)));
    int answers = 0;
    cache->getTextureByUrl(kUrl, [&](CacheManager::Picture) { ++answers; });
    cache->getTextureByUrl(kUrl, [&](CacheManager::Picture) { ++answers; });
    http.releaseAll();
    world.advanceFrames(3);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(http.sentCount(), 2u);
    const std::string onDisk = slurp(dir / "Cache" / kFile);
    EXPECT_EQ(onDisk, pngBytes(5, 5));
    // A fresh instance has to trust the index and the file together, which works only if both come
    // from the 5x5 answer.
    auto* reloaded = world.instantiate<CacheManager>(dir.string(), "Reloaded");
    ASSERT_TRUE(reloaded->hasFile(kFile));
    auto picture = reloaded->getTexture(kFile);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 5);
}

TEST(TextureTest, DecodesPngAndJpegAndKeepsTheBlankPictureOnFailure) {
    // Two pixels, the second with alpha 128, show that partial transparency survives encoding and
    // decoding unchanged.
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128};
    engine::Texture t;
    ASSERT_TRUE(t.loadImage(engine::Texture(2, 1, rgba).encodeToPNG()));
    EXPECT_EQ(t.rgba(), rgba);
    const std::string jpeg = [] {
        std::ifstream in(std::string(KENO_TEST_FIXTURES) + "/badges/win.jpg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    engine::Texture j;
    ASSERT_TRUE(j.loadImage(jpeg));
    EXPECT_EQ(j.width(), 256);
    engine::Texture bad;
    std::string why;
    // The second argument is optional and receives the reason when decoding fails.
    EXPECT_FALSE(bad.loadImage(jpeg.substr(0, 40), &why));
    EXPECT_EQ(bad.rawDataSize(), 4u);
    EXPECT_FALSE(why.empty());
}
