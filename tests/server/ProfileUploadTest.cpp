// A save's body read in one pass must store exactly what the full parse, set and print stores, and must
// hand every body it cannot vouch for to the full parse.

#include "server/CanonicalJson.h"
#include "server/ProfileUpload.h"
#include "wire/ProfileDocument.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using server::ProfileUpload;
namespace canonical = server::CanonicalJson;

// Nesting limit passed to the readers in these tests. The refusal test wraps 65 arrays in an
// object to exceed it, so raising it well past 65 would let that body through and fail the test.
constexpr int kDepth = 64;

// What the full parse stores for a body: the date set, forcePush false where present.
std::string storedByTree(const std::string& body, const std::string& date) {
    // ordered_json keeps keys in the order they came, so the date replaces an existing one in
    // place and is otherwise appended: {"plays":7} becomes
    // {"plays":7,"loyaltyStartDate":"2024-03-01"}. The one-pass print has to match that placement
    // byte for byte.
    Json document = Json::parse(body);
    document["loyaltyStartDate"] = date;
    // Assigning without the check would insert the key into documents that lack it.
    if (document.contains("forcePush")) document["forcePush"] = false;
    return document.dump();
}

std::string benchProfile() {
    // The macro has to be a string literal, since it is joined to the path at compile time. A file
    // that cannot be opened gives "", which ProfileUpload::read refuses, so the caller's
    // ASSERT_TRUE fails instead of skipping the profile.
    std::ifstream in(KENO_TEST_FIXTURES "/../../../bench/server/profile-3k.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProfileUploadTest, StoresWhatTheTreeStores) {
    // The spaced body is there for reprinting: the tree drops the whitespace, turns \/ into / and
    // 2.50E-3 into 0.0025, and keeps the sign of -0.0.
    const std::string bodies[] = {
        benchProfile(),
        R"({})",
        R"({"plays":7})",
        R"({"forcePush":true,"plays":3,"loyaltyStartDate":"2020-01-01"})",
        R"({ "forcePush" : false ,
             "username" : "A \"quoted\" name\\ with \/ slash\tand\nlines",
             "coins" : -12 , "nextCollect" : 1767225600000.0 , "x" : 1e5 , "y" : 2.50E-3, "z": 0.1 ,
             "collections" : { "_timedChallengeProgress" : [ { "id" : "a" } , {} ] , "_tags" : [ "t" ] } ,
             "list" : [ [ ] , { } , null , true , false , 0 , -0.0 ] })",
        R"({"claimedBroadcasts":"[1,2,3]","version":142,"plays":4200})",
        R"({"achievementStats":"{\"a\":1,\"b\":[\"x\"]}","version":7})",
    };
    for (const std::string& body : bodies) {
        auto upload = ProfileUpload::read(body, kDepth);
        ASSERT_TRUE(upload) << body;
        // One upload is printed with both dates, so the first print must leave nothing behind that
        // shows in the second.
        for (const std::string date : {"2024-03-01", "2026-12-25T03:04:05Z"}) {
            EXPECT_EQ(upload->print(date), storedByTree(body, date)) << body;
        }
    }
}

TEST(ProfileUploadTest, ReadsTheValuesTheSaveNeeds) {
    // claimedBroadcasts is a string that itself holds JSON, and the field carries it unescaped:
    // "[4,\"x\"]" is read as [4,"x"]. The revision is taken from plays.
    auto upload = ProfileUpload::read(
        R"({"forcePush":true,"plays":4200,"version":142,"claimedBroadcasts":"[4,\"x\"]"})", kDepth);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->revision, 4200);
    EXPECT_TRUE(upload->carriesForcePush);
    EXPECT_EQ(upload->version, 142);
    EXPECT_EQ(upload->claimedBroadcasts, R"([4,"x"])");

    // Absent keys are no reason to refuse a body: the revision falls back to 0, the version stays
    // unset and the claimed list is empty.
    auto plain = ProfileUpload::read(R"({"coins":1})", kDepth);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->revision, 0);
    EXPECT_FALSE(plain->carriesForcePush);
    EXPECT_FALSE(plain->version);
    EXPECT_EQ(plain->claimedBroadcasts, "");
}

// Each of these goes the tree's way: malformed, outside what one pass prints exactly, or a known key of
// the wrong type (whose refusal the tree words).
TEST(ProfileUploadTest, LeavesToTheTreeWhatItCannotVouchFor) {
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    const std::string bodies[] = {
        "",
        "[]",
        "{",
        R"({"a":1,})",
        R"({"a":1} x)",
        R"({"a":01})",
        R"({"a":1.})",
        R"({"a":.5})",
        R"({"a":tru})",
        "{\"a\":\"raw\x01\"}",
        R"({"a":"\u00e9"})",
        "{\"a\":\"caf\xc3\xa9\"}",
        R"({"a":1,"a":2})",
        R"({"a":{"b":1,"b":1}})",
        R"({"a":-0})",
        R"({"a":12345678901234567890})",
        R"({"a":1e999})",
        R"({"k\"ey":1})",
        R"({"a":)" + deep + "}",
        R"({"plays":"many"})",
        R"({"plays":3.0})",
        R"({"coins":2147483648})",
        R"({"forcePush":1})",
        R"({"collections":[]})",
        R"({"collections":{"_timedChallengeProgress":[1]}})",
        R"({"collections":{"_tags":[1]}})",
    };
    for (const std::string& body : bodies) EXPECT_FALSE(ProfileUpload::read(body, kDepth)) << body;
    // The depth bound is the caller's: the same nesting passes under a looser one.
    EXPECT_TRUE(canonical::read(deep, 65));
    EXPECT_FALSE(canonical::read(deep, 64));
}

// Random documents of the shapes the one pass takes: its print is always the tree's.
TEST(ProfileUploadTest, RandomDocumentsPrintAsTheTreePrintsThem) {
    // The fixed seed makes each run build the same documents, and plain % is used because the
    // standard distributions may differ between libraries.
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const pieces[] = {"0",
                                  "-7",
                                  "123456789012345678",
                                  "3.25",
                                  "-1E+2",
                                  "6.02e23",
                                  "true",
                                  "false",
                                  "null",
                                  R"("")",
                                  R"("a\"b\\c\/d\be\ff\ng\rh\ti")",
                                  R"("plain text")"};
    // A std::function, so that the lambda can call itself by reference. Kinds 0 and 3 both give a
    // scalar, and past depth 3 nothing else is produced, so containers nest at most four deep, far
    // under kDepth.
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        int kind = depth > 3 ? 0 : pick(4);
        if (kind == 1) {
            std::string out = "[";
            for (int i = 0, n = pick(4); i < n; ++i) out += (i ? " , " : "") + value(depth + 1);
            return out + "]";
        }
        if (kind == 2) {
            std::string out = "{";
            // Numbering the keys keeps them distinct within an object; a duplicate would be
            // refused. n is drawn once, in the initializer, giving 0 to 3 members.
            for (int i = 0, n = pick(4); i < n; ++i)
                out += std::string(i ? ",\n" : "") + "\"k" + std::to_string(i) + "\": " + value(depth + 1);
            return out + "}";
        }
        return pieces[pick(static_cast<int>(std::size(pieces)))];
    };
    for (int round = 0; round < 300; ++round) {
        std::string text = value(0);
        // The text may be a bare scalar or an array, which canonical::read accepts while
        // ProfileUpload::read wants an object.
        auto read = canonical::read(text, kDepth);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->text, Json::parse(text).dump()) << text;
    }
}

}  // namespace
