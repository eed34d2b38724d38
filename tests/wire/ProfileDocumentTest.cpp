/*
 * Checks which profile documents the validator accepts, through both of its entries: one takes
 * JSON text, the other a parsed value. The cases cover the type of each known key, the nested
 * collections and the size limit, and the last test pins the key table's length and some of its
 * entries. A refusal must also fill the error text with something that points at the cause.
 */
#include "wire/Json.h"
#include "wire/ProfileDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProfileDocumentTest, AcceptsDocumentsWithTheDocumentsTypes) {
    // No key is required and unknown ones are let through. A whole-number key takes 3.0 because it
    // has no fraction, and 2147483647 is the largest value that fits, while nextCollect may have a
    // fraction.
    for (
        const char* text : {
            "{}",
            R"({"forcePush":false,"username":"Ann","coins":100,"nextCollect":1712345678901.5,"unknownKey":[1]})",
            R"({"coins":3.0,"level":-1,"version":2147483647})",
            R"({"collections":{"_timedChallengeProgress":[{"id":"a","bl":1}],"_tags":["vip"]}})",
            R"({"collections":{}})",
        }) {
        std::string error;
        EXPECT_TRUE(wire::validateProfileDocumentText(text, error)) << text << ": " << error;
    }
}

TEST(ProfileDocumentTest, RefusesWhatTheGameCouldNotRead) {
    struct Case {
        // The error only has to contain the mentions text, so its wording can change as long as it
        // still names the key or the kind of fault.
        const char* text;
        const char* mentions;
    };
    // A null is refused here, whereas the wire records skip it when reading. 3000000000 is whole
    // but above 2147483647, and 1 does not pass for a boolean.
    for (const Case& c : std::vector<Case>{
             {"[]", "object"},
             {"\"text\"", "object"},
             {"not json", "JSON"},
             {R"({"coins":"100"})", "coins"},
             {R"({"coins":2.5})", "coins"},
             {R"({"coins":3000000000})", "coins"},
             {R"({"username":null})", "username"},
             {R"({"optIn":1})", "optIn"},
             {R"({"nextCollect":"soon"})", "nextCollect"},
             {R"({"collections":[]})", "collections"},
             {R"({"collections":{"_tags":[1]}})", "_tags"},
             {R"({"collections":{"_tags":"vip"}})", "_tags"},
             {R"({"collections":{"_timedChallengeProgress":[1]}})", "_timedChallengeProgress"},
             {R"({"achievementStats":{}})", "achievementStats"},
         }) {
        std::string error;
        EXPECT_FALSE(wire::validateProfileDocumentText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
}

TEST(ProfileDocumentTest, RefusesMoreThanSixtyFourKibibytes) {
    // The name alone fills the limit, so the key, quotes and braces around it push the document
    // over.
    const std::string name(wire::kMaxProfileDocumentBytes, 'a');
    wire::Json document = {{"username", name}};
    std::string error;
    EXPECT_FALSE(wire::validateProfileDocument(document, error));
    EXPECT_FALSE(wire::validateProfileDocumentText(wire::dumpJson(document), error));

    // The limit is on the text; one that just fits passes.
    const std::size_t overhead = std::string(R"({"username":""})").size();
    // The wrapping {"username":""} takes 15 bytes, so a name of the limit minus 15 lands exactly
    // on it.
    wire::Json fits = {{"username", std::string(wire::kMaxProfileDocumentBytes - overhead, 'a')}};
    // Confirms that dumpJson adds no spaces; otherwise the two checks below would not be testing
    // the boundary.
    ASSERT_EQ(wire::dumpJson(fits).size(), wire::kMaxProfileDocumentBytes);
    EXPECT_TRUE(wire::validateProfileDocument(fits, error)) << error;
    EXPECT_TRUE(wire::validateProfileDocumentText(wire::dumpJson(fits), error)) << error;
}

TEST(ProfileDocumentTest, KeysComeInTheDocumentsOrder) {
    const auto& keys = wire::profileDocumentKeys();
    // Stops the test before the fixed indexes below are read from a shorter list. Adding a key
    // changes this count and, unless it goes last, moves the entries after it.
    ASSERT_EQ(keys.size(), 25u);
    EXPECT_EQ(keys.front(), (wire::ProfileDocumentKey{"forcePush", wire::DocumentType::BOOLEAN}));
    EXPECT_EQ(keys[11], (wire::ProfileDocumentKey{"nextCollect", wire::DocumentType::NUMBER}));
    EXPECT_EQ(keys[22], (wire::ProfileDocumentKey{"dailyGoalsStats", wire::DocumentType::STRING}));
    EXPECT_EQ(keys[23], (wire::ProfileDocumentKey{"claimedBroadcasts", wire::DocumentType::STRING}));
    EXPECT_EQ(keys.back(), (wire::ProfileDocumentKey{"roundInFlight", wire::DocumentType::STRING}));
}
