// Badge pictures through the whole service: names, file kinds, tags, upload and the admin token.

#include "server/StorageTestDatabase.h"

#include "server/Service.h"
#include "server/content/BadgeRoutes.h"
#include "server/content/BadgeStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>
#include <string>

namespace {

using server::Request;
using server::Response;

// Each test builds a Service over its own SQLite database, adds the badge routes to its router and
// calls handle() directly, so no socket is involved. The pictures lie in a temporary directory:
// put() writes there behind the service's back, get() asks the public route, and admin() goes
// through the route that wants the token. The tests change the directory and check that the next
// answer follows it.
constexpr const char* kToken = "adm-badge-token-123456";
// Only the eight-byte signature is real PNG; the 100 filler bytes could not be decoded, so a 200
// shows that the signature is enough.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p');
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');

class BadgeRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side out of each other's directory.
        _dir = std::filesystem::temp_directory_path() /
               ("badges-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left. SetUp never creates the
        // directory itself, yet put() can only write into an existing one, so it has to appear
        // while the store and routes are set up.
        std::filesystem::remove_all(_dir);
        _storage = _database.open(2);
        ASSERT_TRUE(_storage);
        server::ServiceOptions options;
        options.adminToken = kToken;
        // The service's clock stands still at 0, so no answer can depend on how long a test takes.
        options.clock = [] { return 0.0; };
        _service = std::make_unique<server::Service>(*_storage, options);
        _badges = std::make_unique<server::BadgeStore>(_dir.string());
        server::addBadgeRoutes(_service->router(), *_badges);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    // The temporary stream is flushed and closed at the end of the statement, so the next request
    // finds the whole file.
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(_dir / name, std::ios::binary) << bytes;
    }
    Response get(const std::string& target, server::StringMap headers = {}, const std::string& method = "GET") {
        return _service->handle(Request::make(method, target, std::move(headers)));
    }
    Response admin(const std::string& method, const std::string& target, const std::string& body = {}) {
        return _service->handle(Request::make(method, target, {{"authorization", std::string("Bearer ") + kToken}}, body));
    }

    std::filesystem::path _dir;
    // Members are destroyed in reverse order: the service goes before the storage it was built on,
    // and the storage before its database.
    storage_test::TestDatabase _database{storage_test::TestDatabase::SQLITE};
    std::unique_ptr<server::Storage> _storage;
    std::unique_ptr<server::Service> _service;
    std::unique_ptr<server::BadgeStore> _badges;
};

}  // namespace

TEST_F(BadgeRoutesTest, PicturesAreServedByTheirBytesTypeWithATag) {
    put("spin.png", kPng);
    put("photo.png", kJpeg);
    put("notes.png", "hello, not a picture");
    const Response png = get("/content/Badges/spin.png");
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(png.contentType, "image/png");
    EXPECT_EQ(png.serializedBody(), kPng);
    const std::string etag = png.headers.at("ETag");
    EXPECT_EQ(get("/content/Badges/photo.png").contentType, "image/jpeg") << "the bytes decide, not the name";
    EXPECT_EQ(get("/content/Badges/notes.png").status, 404);

    const Response again = get("/content/Badges/spin.png", {{"if-none-match", etag}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.serializedBody().empty());
    EXPECT_EQ(get("/content/Badges/spin.png", {{"if-none-match", "\"other\""}}).status, 200);
    EXPECT_EQ(get("/content/Badges/spin.png", {}, "HEAD").status, 200);

    // Grows the file from 108 to 112 bytes; a change that keeps the size is tried further down.
    put("spin.png", kPng + "more");
    EXPECT_NE(get("/content/Badges/spin.png").headers.at("ETag"), etag) << "a replaced file gets a new tag";
}

TEST_F(BadgeRoutesTest, NamesOutsideTheRuleAndFilesThatAreNotPlainAreNotFound) {
    put("spin.png", kPng);
    std::filesystem::create_directory(_dir / "folder.png");
    std::filesystem::create_symlink(_dir / "spin.png", _dir / "link.png");
    // A valid picture right beside the badge directory: if "..%2F" were decoded and followed, the
    // answer would be 200, so the 404 cannot come from a missing file.
    std::ofstream(_dir.parent_path() / "secret.png", std::ios::binary) << kPng;
    for (const char* target : {"/content/Badges/..%2Fsecret.png", "/content/Badges/.hidden.png",
                               "/content/Badges/folder.png", "/content/Badges/link.png", "/content/Badges/missing.png",
                               "/content/Badges/%2e%2e", "/content/Badges/"}) {
        const Response r = get(target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.contentType, "application/json") << target;
    }
    // This file lies outside _dir, so TearDown() would leave it behind.
    std::filesystem::remove(_dir.parent_path() / "secret.png");
}

TEST_F(BadgeRoutesTest, APictureServedFromMemoryFollowsItsFile) {
    // Differs from kPng only in its filler and has the same 108 bytes, so comparing sizes cannot
    // reveal the swap.
    const std::string other = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'q');
    std::ofstream(_dir.parent_path() / "elsewhere.png", std::ios::binary) << kPng;
    // Each change is made after the picture was served once, so the copy in memory is what is tested.
    struct Change {
        const char* what;
        std::function<void()> make;
        int status;
        std::string body;
    };
    const std::vector<Change> changes = {
        {"same size, other bytes, renamed over it",
         [&] {
             std::ofstream(_dir / "next.tmp", std::ios::binary) << other;
             std::filesystem::rename(_dir / "next.tmp", _dir / "spin.png");
         },
         200, other},
        {"removed", [&] { std::filesystem::remove(_dir / "spin.png"); }, 404, ""},
        {"a link to a file outside in its place",
         [&] {
             std::filesystem::remove(_dir / "spin.png");
             // The link leads to the very bytes served before, so only the 404 can show that the
             // link was noticed.
             std::filesystem::create_symlink(_dir.parent_path() / "elsewhere.png", _dir / "spin.png");
         },
         404, ""},
    };
    for (const Change& change : changes) {
        // Without this, put() would write through a link left by an earlier row and change the
        // file outside.
        std::filesystem::remove(_dir / "spin.png");
        put("spin.png", kPng);
        ASSERT_EQ(get("/content/Badges/spin.png").serializedBody(), kPng) << change.what;
        change.make();
        const Response after = get("/content/Badges/spin.png");
        EXPECT_EQ(after.status, change.status) << change.what;
        if (change.status == 200) {
            EXPECT_EQ(after.serializedBody(), change.body) << change.what;
        }
    }
    std::filesystem::remove(_dir.parent_path() / "elsewhere.png");
}

TEST_F(BadgeRoutesTest, OperatorsUploadAndListPictures) {
    EXPECT_EQ(_service->handle(Request::make("PUT", "/admin/badges/spin.png", {}, kPng)).status, 401);
    const Response stored = admin("PUT", "/admin/badges/spin.png", kPng);
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body["size"], kPng.size());
    EXPECT_EQ(get("/content/Badges/spin.png").serializedBody(), kPng);
    EXPECT_EQ(admin("PUT", "/admin/badges/page.png", "<html>").status, 400);
    EXPECT_EQ(admin("PUT", "/admin/badges/..", kPng).status, 400);
    // The limit is found from method and path alone: this request carries neither token nor body.
    EXPECT_EQ(_service->bodyLimit(Request::make("PUT", "/admin/badges/big.png")), server::BadgeStore::MAX_BYTES);
    const Response list = admin("GET", "/admin/badges");
    ASSERT_EQ(list.status, 200);
    // One entry proves that the two refused uploads were not listed.
    ASSERT_EQ(list.body["badges"].size(), 1u);
    EXPECT_EQ(list.body["badges"][0]["name"], "spin.png");
    for (const auto& entry : std::filesystem::directory_iterator(_dir))
        EXPECT_EQ(entry.path().filename().string().find(".upload"), std::string::npos) << "no temporary left";
}
