/*
 * Pins down the text form of the achievement counters and the repair of stored user names. Writing
 * is strict and compact, while reading also accepts stray commas and spaces, so texts in either
 * style load. The functions under test need no profile, so these are plain tests without a
 * fixture.
 */
#include "profile/UserInfoExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Counters = UserInfoExtensions::Counters;

TEST(AchievementStatsText, WritesTraitsInQuotesWithDecimalCounts) {
    EXPECT_EQ(UserInfoExtensions::toJsonString({}), "{}");
    EXPECT_EQ(UserInfoExtensions::toJsonString({{"classic_spins", 12}, {"rater_close", 1}}),
              R"({"classic_spins":12,"rater_close":1})");
    // The counters go in with "rater_rated" first and come out sorted by trait, so equal counters
    // give equal texts.
    EXPECT_EQ(UserInfoExtensions::toJsonString({{"rater_rated", 1200}, {"fish_red", -3}}),
              R"({"fish_red":-3,"rater_rated":1200})");
}

TEST(AchievementStatsText, ReadsWhatOlderCopiesWrote) {
    struct Row {
        const char* text;
        // An empty Counters means a readable text without counters; nullopt means the text could
        // not be read.
        std::optional<Counters> expected;
    };
    const Row rows[] = {
        {"{}", Counters{}},
        {"", Counters{}},
        {R"({"classic_spins":12,"rater_close":1})", Counters{{"classic_spins", 12}, {"rater_close", 1}}},
        {R"({"a":1,,"b":2,})", Counters{{"a", 1}, {"b", 2}}},
        {R"({"a": 7 })", Counters{{"a", 7}}},
        {R"({"a":-2})", Counters{{"a", -2}}},
        // One bad piece spoils the whole text.
        {R"({"a":1,"a":2})", std::nullopt},
        {R"({"a":1,"b"})", std::nullopt},
        {R"({"a":1.5})", std::nullopt},
        {R"({"a":x})", std::nullopt},
        {R"({"a":99999999999})", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(UserInfoExtensions::fromJsonString(r.text), r.expected);
    }
    EXPECT_EQ(UserInfoExtensions::counterCount(R"({"a":1,"b":2})"), 2u);
    // An unreadable text counts as 0, the same as an empty one; the "a":1 before the duplicate is
    // not counted.
    EXPECT_EQ(UserInfoExtensions::counterCount(R"({"a":1,"a":2})"), 0u);
}

TEST(AchievementStatsText, RoundTrips) {
    const Counters counters = {{"space_collected", 1}, {"tree_spins", 4021}, {"rewarded_update", 0}};
    EXPECT_EQ(UserInfoExtensions::fromJsonString(UserInfoExtensions::toJsonString(counters)), counters);
}

TEST(SafeUsername, PutsBackTheCharactersOlderCopiesReplaced) {
    // The UTF-8 pairs C2 A9, C2 99 and C2 AE stand for the double quote, the opening brace and the
    // closing brace. Other two-byte characters, such as C3 AB, must pass through whole.
    EXPECT_EQ(UserInfoExtensions::fromSafeUsernameString("\xC2\xA9Kim\xC2\xA9 \xC2\x99x\xC2\xAE"),
              "\"Kim\" {x}");
    EXPECT_EQ(UserInfoExtensions::fromSafeUsernameString("Zo\xC3\xAB"), "Zo\xC3\xAB");
}

}  // namespace
