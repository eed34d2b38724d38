// Request parsing and route matching, and the small primitives the auth path rests on.

#include "server/RateLimiter.h"
#include "server/Router.h"
#include "server/ServerConfig.h"
#include "server/Sha256.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using server::Request;
using server::Response;
using server::Router;

TEST(RequestTest, PathIsSplitBeforeDecodingAndQueryIsDecoded) {
    Request r =
        Request::make("GET", "/games/Velmora%20Keno/users/a%2Fb/?platform=an%64roid&drafts=false&x=1+2");
    ASSERT_FALSE(r.malformedTarget);
    // Splitting first keeps "a%2Fb" one segment that decodes to "a/b"; decoding first would have
    // made two segments of it. In the query, "%64" becomes 'd' and "+" becomes a space.
    EXPECT_EQ(r.path, (std::vector<std::string>{"games", "Velmora Keno", "users", "a/b", ""}));
    EXPECT_EQ(r.query.at("platform"), "android");
    EXPECT_EQ(r.query.at("drafts"), "false");
    EXPECT_EQ(r.query.at("x"), "1 2");

    // Escapes cut short after no digit or one digit, a digit that is not hexadecimal, an encoded
    // NUL, a broken escape in the query, and a target without its leading slash all set the flag.
    for (const char* bad : {"/a%", "/a%4", "/a%4g", "/a%00b", "/a?x=%zz", "no-slash", ""}) {
        EXPECT_TRUE(Request::make("GET", bad).malformedTarget) << bad;
    }
}

// Request::make lowers the names it is given, so a lookup has to use the lower-case spelling. A
// missing header is an ordinary answer and does not throw.
TEST(RequestTest, HeaderNamesAreLowerCase) {
    Request r = Request::make("GET", "/", {{"Authorization", "Device x"}, {"X-Thing", "1"}});
    EXPECT_EQ(r.header("authorization"), "Device x");
    EXPECT_EQ(r.header("x-thing"), "1");
    EXPECT_EQ(r.header("missing"), "");
}

TEST(RouterTest, CapturesSegmentsAndTreatsTheTrailingSlashAsOptional) {
    Router router;
    // Builds a handler that replies with its own name and its captured parameters, so the test can
    // tell from the body which route ran. The name is captured by value because the handler
    // outlives this call.
    auto named = [](std::string name) {
        return [name](const Request&, const server::RouteParams& p) {
            server::Json fields = server::Json::object();
            fields["route"] = name;
            for (const auto& [k, v] : p) fields[k] = v;
            return Response::ok(fields);
        };
    };
    // Patterns are written decoded, with a real space, since they are compared with segments that
    // are already decoded.
    router.add("GET", "/games/Velmora Keno/users/{device}/", named("user"));
    router.add("POST", "/games/Velmora Keno/messages/", named("support"));
    router.add("PUT", "/games/Velmora Keno/messages/{device}", named("account"));

    struct Case {
        const char* method;
        const char* target;
        const char* route;  // null: no route
        const char* device;
    };
    // A double slash leaves an empty segment that {device} captures, while "/users/" has no
    // segment left to capture and matches nothing. One segment too many also fails, and literal
    // segments are compared case-sensitively.
    for (Case c : {Case{"GET", "/games/Velmora%20Keno/users/d1/", "user", "d1"},
                   Case{"GET", "/games/Velmora%20Keno/users/d1", "user", "d1"},
                   Case{"GET", "/games/Velmora%20Keno/users//", "user", ""},
                   Case{"GET", "/games/Velmora%20Keno/users/", nullptr, nullptr},
                   Case{"GET", "/games/Velmora%20Keno/users/d1/x/", nullptr, nullptr},
                   Case{"POST", "/games/Velmora%20Keno/messages/", "support", nullptr},
                   Case{"PUT", "/games/Velmora%20Keno/messages/d2", "account", "d2"},
                   Case{"GET", "/games/velmora%20keno/users/d1/", nullptr, nullptr}}) {
        Request r = Request::make(c.method, c.target);
        Router::Match m = router.match(r.method, r.path);
        if (!c.route) {
            EXPECT_EQ(m.route, nullptr) << c.target;
            continue;
        }
        ASSERT_NE(m.route, nullptr) << c.target;
        Response out = m.route->handler(r, m.params);
        EXPECT_EQ(out.body["route"], c.route);
        if (c.device) {
            EXPECT_EQ(out.body["device"], c.device);
        }
    }
    // The path fits a GET route, so no route is returned but the flag is set; that is what lets a
    // caller tell a wrong method from an unknown path.
    Router::Match wrongMethod =
        router.match("DELETE", Request::make("DELETE", "/games/Velmora%20Keno/users/d1/").path);
    EXPECT_EQ(wrongMethod.route, nullptr);
    EXPECT_TRUE(wrongMethod.pathMatchedOtherMethod);
}

TEST(Sha256Test, KnownDigests) {
    EXPECT_EQ(server::Sha256::hex(server::Sha256::of("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(server::Sha256::hex(server::Sha256::of("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks, and the padding edge where the length no longer fits the first one.
    EXPECT_EQ(
        server::Sha256::hex(server::Sha256::of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // The same digest fed in pieces: 1000 updates of 1000 bytes. As 1000 = 15 * 64 + 40, the
    // pieces do not end on block boundaries, so bytes left over from one update must be carried
    // into the next.
    server::Sha256 pieces;
    std::string million(1000, 'a');
    for (int i = 0; i < 1000; ++i) pieces.update(million);
    EXPECT_EQ(server::Sha256::hex(pieces.finish()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(RateLimiterTest, BucketRefillsAtItsRate) {
    // Two tokens a second and room for three. The three at time 0 empty the bucket, half a second
    // brings back 0.5 * 2 = 1 token, and key "b" has a bucket of its own.
    server::RateLimiter limiter({2, 3});
    EXPECT_TRUE(limiter.allow("a", 0));
    EXPECT_TRUE(limiter.allow("a", 0));
    EXPECT_TRUE(limiter.allow("a", 0));
    EXPECT_FALSE(limiter.allow("a", 0));
    EXPECT_TRUE(limiter.allow("a", 0.5));
    EXPECT_FALSE(limiter.allow("a", 0.5));
    EXPECT_TRUE(limiter.allow("b", 0.5));
}

TEST(RateLimiterTest, FullBucketsAreForgottenWhenTheTableGrows) {
    server::RateLimiter limiter({10, 10}, 100);
    // One new key a second: at 10 tokens a second a bucket is full again 0.1 s after its single
    // request, so the earlier ones can be dropped without changing an answer. The bound of 101
    // leaves room for one key above the limit of 100.
    for (int i = 0; i < 1000; ++i) limiter.allow("device-" + std::to_string(i), i * 1.0);
    EXPECT_LE(limiter.trackedKeys(), 101u);
}

TEST(ServerConfigTest, FlagsParse) {
    server::RateLimit limit;
    EXPECT_TRUE(server::RateLimit::parse("20:40", limit));
    EXPECT_EQ(limit.perSecond, 20);
    EXPECT_EQ(limit.burst, 40);
    EXPECT_TRUE(server::RateLimit::parse("5", limit));
    // Without a burst part the burst is twice the rate: 5 gives 10.
    EXPECT_EQ(limit.burst, 10);
    for (const char* bad : {"", "0", "-1:5", "x", "5:", "5:0", "5:x"}) {
        EXPECT_FALSE(server::RateLimit::parse(bad, limit)) << bad;
    }

    std::string host;
    // Starts at 1 so that the 0 expected below must have been written by the parser.
    std::uint16_t port = 1;
    EXPECT_TRUE(server::parseListenAddress("127.0.0.1:0", host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 0);
    EXPECT_TRUE(server::parseListenAddress("[::1]:8787", host, port));
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(server::formatHostPort(host, port), "[::1]:8787");
    // No port, no host, an empty port, a port above 65535, an IPv6 address without brackets, and a
    // port that is not all digits.
    for (const char* bad : {"127.0.0.1", ":80", "host:", "host:70000", "::1:80", "h:8x"}) {
        EXPECT_FALSE(server::parseListenAddress(bad, host, port)) << bad;
    }
}

TEST(ServerConfigTest, AdminTokenComesFromTheFileBeforeTheEnvironment) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("keno-token-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    std::string token, error;
    EXPECT_TRUE(server::loadAdminToken(write("good", "  s3cr3t-token\n"), "from-env", token, error));
    EXPECT_EQ(token, "s3cr3t-token");
    EXPECT_TRUE(server::loadAdminToken("", " from-env ", token, error));
    EXPECT_EQ(token, "from-env");
    EXPECT_TRUE(server::loadAdminToken("", "", token, error));
    EXPECT_EQ(token, "");

    // Once a file is named it has to be usable: a failure does not fall back to the environment's
    // token, the caller's token stays as it was, and the message does not quote what the file
    // holds.
    for (const std::string& file :
         {write("empty", "\n"), write("spaced", "two words"), (dir / "missing").string()}) {
        token = "unchanged";
        EXPECT_FALSE(server::loadAdminToken(file, "from-env", token, error)) << file;
        EXPECT_EQ(token, "unchanged");
        EXPECT_EQ(error.find("two words"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
