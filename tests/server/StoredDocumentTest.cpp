// Reading a stored document without parsing it must give what parsing, setting and printing gives,
// and must refuse a damaged row instead of sending half of it.

#include "server/StoredDocument.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using Json = nlohmann::ordered_json;
namespace doc = server::StoredDocument;

// Keys that look like the one asked for but are not at the top level, and values that hold brackets,
// escaped quotes and commas inside strings.
const char* const kTricky[] = {
    R"({})",
    R"({"forcePush":false})",
    R"({"a":1,"forcePush":true,"b":[1,2]})",
    R"({"note":"\"forcePush\":true, }","nested":{"forcePush":true},"list":[{"forcePush":1}],"x":-1.5e3})",
    R"({"s":"back\\slash\\","forcePush":false,"t":"]}"})",
    R"({"u":"\u00e9\n","deep":[[[{"a":[]}]]],"n":null})",
    R"({ "spaced" : [ 1 , 2 ] , "forcePush" : false })",
};

TEST(StoredDocumentTest, SettingAFieldEqualsParseSetAndPrint) {
    for (const char* text : kTricky) {
        for (bool flag : {false, true}) {
            auto spliced = doc::withField(text, "forcePush", flag ? "true" : "false");
            ASSERT_TRUE(spliced) << text;
            Json expected = Json::parse(text);
            expected["forcePush"] = flag;
            EXPECT_EQ(Json::parse(*spliced), expected) << text;
            // The server's own prints come back byte for byte as a re-print would give them.
            if (Json::parse(text).dump() == text) {
                EXPECT_EQ(*spliced, expected.dump()) << text;
            }
        }
    }
}

// The restore's short cut for a flag written first gives what setting the field gives, and passes on
// everything else (another first key, a value that is no flag, a row cut short).
TEST(StoredDocumentTest, ALeadingFlagIsSwappedAsSettingTheFieldWould) {
    for (const char* text : {R"({"forcePush":false})", R"({"forcePush":true,"a":1,"b":[{"forcePush":1}]})"}) {
        auto rest = doc::afterLeadingFlag(text, "forcePush");
        ASSERT_TRUE(rest) << text;
        EXPECT_EQ("{\"forcePush\":true" + std::string(*rest), *doc::withField(text, "forcePush", "true"))
            << text;
    }
    for (const char* other :
         {R"({})", R"({"a":1,"forcePush":true})", R"({"forcePush":1})", R"({"forcePush":falsey})",
          R"({"forcePushed":true})", R"({"forcePush":true,"a":)", R"( {"forcePush":true})"}) {
        EXPECT_FALSE(doc::afterLeadingFlag(other, "forcePush")) << other;
    }
}

TEST(StoredDocumentTest, RawValuesAreFoundAtTheTopLevelOnly) {
    const std::string text =
        R"({"note":"\"version\":9","inner":{"version":8},"version":142,"loyaltyStartDate":"2026-01-02T03:04:05Z"})";
    EXPECT_EQ(doc::rawValue(text, "version"), "142");
    EXPECT_EQ(doc::rawValue(text, "loyaltyStartDate"), "\"2026-01-02T03:04:05Z\"");
    EXPECT_EQ(doc::rawValue(text, "inner"), R"({"version":8})");
    EXPECT_FALSE(doc::rawValue(text, "missing"));
    EXPECT_FALSE(doc::rawValue(R"({"inner":{"version":8}})", "version"));
}

TEST(StoredDocumentTest, DamagedRowsAreRefused) {
    for (const char* bad : {"", "[]", "null", "{", R"({"a":1)", R"({"a":"open})", R"({"a":[1,2}})", R"({"a":1}x)",
                            R"({"a" 1})", R"({"a":})", R"({a:1})", R"({"a":1,})", R"({"a":{"b":1})", "{\"a\":\"\x01\"}"}) {
        EXPECT_FALSE(doc::fields(bad)) << bad;
        EXPECT_FALSE(doc::withField(bad, "forcePush", "false")) << bad;
    }
}

}  // namespace
