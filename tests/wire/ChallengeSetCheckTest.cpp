/*
 * Feeds JSON challenge lists to ChallengeSetCheck::run and pins the texts it answers with, split
 * into problems, which refuse a set, and warnings, which leave ok() true. The tests of whole sets
 * start from goodChallenge, change what they are about and go through check, which fixes the time.
 * The baseline must itself pass clean, or a spoiled copy would prove nothing about its one change.
 * Messages are compared in full, so rewording one in the checker means changing it here too.
 */
#include "wire/ChallengeSetCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using wire::ChallengeSetCheck;
using wire::Json;

namespace {

// Builds a challenge that breaks no rule: one goal and one paying reward for each level 0, 1 and
// 2, and a window that is still ahead at the time check sets. A rule added to the checker has to
// be met here as well, or the tests built on this baseline start failing for the wrong reason.
Json goodChallenge(const std::string& id = "spin100") {
    Json goals = Json::array(), rewards = Json::array();
    for (int level = 0; level < 3; ++level) {
        // An empty requirementType goes with an empty requirementValue; the value has to be a
        // number only once the type is min_bet.
        goals.push_back({{"eventName", "spin_count"}, {"displayTitle", "Spin {0} Times"}, {"quantity", 10},
                         {"requirementType", ""}, {"requirementValue", ""}, {"challengeLevel", level}});
        rewards.push_back({{"itemType", "coins"}, {"quantity", 100}, {"challengeLevel", level}});
    }
    return {{"conditions", Json::array({{{"id", 7}, {"utcStartAt", 2'000'000}, {"utcEndAt", 3'000'000}}})},
            {"id", id},
            {"displayName", "Spin frenzy"},
            {"targets", "Classic, Frontier"},
            {"displayTarget", "Classic and Frontier"},
            {"badgeUrl", "spin.png"},
            {"rewards", rewards},
            {"goals", goals}};
}

// With no badges function given, badgeExists is empty and the good set still has to pass without a
// badge warning. Tests that want that warning pass a function that returns false.
ChallengeSetCheck check(const Json& list, std::function<bool(const std::string&)> badges = nullptr) {
    ChallengeSetCheck::Options options;
    // A fixed time keeps the window cases repeatable: a window ending at 3'000'000 is still to
    // come, one ending at 200 is over.
    options.nowMs = 1'000'000;
    options.badgeExists = std::move(badges);
    return ChallengeSetCheck::run(list, options);
}

}  // namespace

TEST(ChallengeSetCheckTest, AGoodSetPassesWithoutWarnings) {
    // The two ids must differ, because challenges that share a progress identity are refused.
    const ChallengeSetCheck result = check(Json::array({goodChallenge("a"), goodChallenge("b")}));
    // The streamed front() runs only when the expectation fails, that is when the list has an
    // element, so it is never called on an empty list.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
}

TEST(ChallengeSetCheckTest, EachRefusalNamesChallengeAndField) {
    // One way to break the good challenge: spoil edits a fresh copy in place, problem is the full
    // message expected for it, and what only labels a failure.
    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
        const char* problem;
    };
    // Numbers in brackets are array positions counted from 0, and the name in parentheses is the
    // challenge's id, which drops out when the id itself is empty. The limits are tried just
    // outside the range: 0 and 2147483648 for a goal's quantity, where 1 to 2147483647 is allowed.
    const Case cases[] = {
        {"one goal", [](Json& c) { c["goals"] = Json::array({c["goals"][0]}); },
         "challenges[0] (spin100).goals: no goal for badge level 1"},
        {"two goals for a level", [](Json& c) { c["goals"][2]["challengeLevel"] = 1; },
         "challenges[0] (spin100).goals: 2 goals for badge level 1; the game uses only the first"},
        {"unknown event", [](Json& c) { c["goals"][0]["eventName"] = "jump"; },
         "challenges[0] (spin100).goals[0].eventName: \"jump\" is not spin_count, spin_and_win_count or win_amount"},
        {"quantity 0", [](Json& c) { c["goals"][1]["quantity"] = 0; },
         "challenges[0] (spin100).goals[1].quantity: must be a whole number from 1 to 2147483647"},
        {"quantity too big", [](Json& c) { c["goals"][1]["quantity"] = 2147483648LL; },
         "challenges[0] (spin100).goals[1].quantity: must be a whole number from 1 to 2147483647"},
        {"other requirement", [](Json& c) { c["goals"][0]["requirementType"] = "max_bet"; },
         "challenges[0] (spin100).goals[0].requirementType: \"max_bet\" is not \"\" or \"min_bet\""},
        {"min bet a word",
         [](Json& c) {
             // Both fields change together, since the value is judged as a minimum bet only under
             // this type.
             c["goals"][0]["requirementType"] = "min_bet";
             c["goals"][0]["requirementValue"] = "lots";
         },
         "challenges[0] (spin100).goals[0].requirementValue: the minimum bet \"lots\" is not a whole number of at least 1"},
        {"min bet 0",
         [](Json& c) {
             c["goals"][0]["requirementType"] = "min_bet";
             c["goals"][0]["requirementValue"] = "0";
         },
         "challenges[0] (spin100).goals[0].requirementValue: the minimum bet \"0\" is not a whole number of at least 1"},
        {"empty title", [](Json& c) { c["goals"][0]["displayTitle"] = ""; },
         "challenges[0] (spin100).goals[0].displayTitle: must not be empty"},
        {"other braces", [](Json& c) { c["goals"][0]["displayTitle"] = "Spin {1} Times"; },
         "challenges[0] (spin100).goals[0].displayTitle: braces other than {0} (the quantity) cannot be shown"},
        {"gems", [](Json& c) { c["rewards"][0]["itemType"] = "gems"; },
         "challenges[0] (spin100).rewards[0].itemType: \"gems\" is not coins or powerups"},
        {"negative reward", [](Json& c) { c["rewards"][0]["quantity"] = -5; },
         "challenges[0] (spin100).rewards[0].quantity: must be from 0 to 2147483647"},
        {"reward at level 9", [](Json& c) { c["rewards"][0]["challengeLevel"] = 9; },
         "challenges[0] (spin100).rewards[0].challengeLevel: must be 0, 1 or 2"},
        {"repeated condition id", [](Json& c) { c["conditions"].push_back(c["conditions"][0]); },
         "challenges[0] (spin100).conditions[1].id: 7 is used by another condition"},
        {"min above max", [](Json& c) { c["conditions"][0].update({{"minLevel", 10}, {"maxLevel", 5}}); },
         "challenges[0] (spin100).conditions[0]: minLevel 10 is above maxLevel 5"},
        {"purchaser 4", [](Json& c) { c["conditions"][0]["purchaserType"] = 4; },
         "challenges[0] (spin100).conditions[0].purchaserType: must be from -1 to 3"},
        {"start alone", [](Json& c) { c["conditions"][0].erase("utcEndAt"); },
         "challenges[0] (spin100).conditions[0]: utcStartAt and utcEndAt go together: with only one the window never "
         "applies"},
        {"end before start", [](Json& c) { c["conditions"][0]["utcEndAt"] = 1'500'000; },
         "challenges[0] (spin100).conditions[0]: utcStartAt must be before utcEndAt"},
        {"targets no location", [](Json& c) { c["targets"] = "Atlantis"; },
         "challenges[0] (spin100).targets: \"Atlantis\" names no location, so no round would count"},
        {"badge path", [](Json& c) { c["badgeUrl"] = "../s.db"; },
         "challenges[0] (spin100).badgeUrl: \"../s.db\" is neither a file name of A-Z a-z 0-9 . _ - nor an http(s) "
         "address ending in one"},
        {"badge dotdot", [](Json& c) { c["badgeUrl"] = "https://cdn.example/Badges/.."; },
         "challenges[0] (spin100).badgeUrl: \"https://cdn.example/Badges/..\" is neither a file name of A-Z a-z 0-9 . _ "
         "- nor an http(s) address ending in one"},
        {"wrong type", [](Json& c) { c["displayName"] = 5; },
         "challenges[0] (spin100).displayName: must be a text, not a number"},
        {"no id", [](Json& c) { c["id"] = ""; }, "challenges[0].id: must be a non-empty text"},
    };
    // Each case gets its own copy, so one spoiled field can't leak into the next case.
    for (const Case& c : cases) {
        Json challenge = goodChallenge();
        c.spoil(challenge);
        const ChallengeSetCheck result = check(Json::array({challenge}));
        bool found = false;
        // The message may stand anywhere in the list, because one change can break more than one
        // rule: moving goals[2] to level 1 gives that level two goals and also leaves level 2 with
        // none.
        for (const std::string& p : result.problems) found = found || p == c.problem;
        EXPECT_TRUE(found) << c.what << ": got " << (result.problems.empty() ? "nothing" : result.problems.front());
    }
}

TEST(ChallengeSetCheckTest, TwoChallengesKeepingProgressUnderOneIdentityAreRefused) {
    // The clash comes from joining id and condition id: spin1 with condition 7 gives spin17, which
    // is also what the id spin17 gives when it has no conditions. Comparing the ids alone would
    // miss it.
    Json plain = goodChallenge("spin17");
    plain["conditions"] = Json::array();
    const ChallengeSetCheck result = check(Json::array({goodChallenge("spin1"), plain}));
    // The pair is reported once, on the later challenge. ASSERT stops the test here if the list is
    // empty, before problems[0] is read.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], "challenges[1] (spin17).id: its progress identity spin17 is also challenges[0]'s");
}

TEST(ChallengeSetCheckTest, WarningsDoNotRefuse) {
    Json c = goodChallenge();
    c["colour"] = "red";
    // Start stays before end, so the window is valid and merely past; the other way round it would
    // be a problem and refuse the set.
    c["conditions"][0]["utcStartAt"] = 100;
    c["conditions"][0]["utcEndAt"] = 200;
    // Zero is within the allowed reward range of 0 to 2147483647, so a level that pays nothing is
    // warned about and not refused.
    c["rewards"][1]["quantity"] = 0;
    const ChallengeSetCheck result = check(Json::array({c}), [](const std::string&) { return false; });
    EXPECT_TRUE(result.ok()) << result.problems.front();
    // Comparing whole vectors pins order and count too: the unknown key comes first and the badge
    // last, whatever order the test made the changes in. A new warning that this challenge
    // triggers has to be added here.
    const std::vector<std::string> expected = {
        "challenges[0] (spin100).colour: unknown key, ignored by the game",
        "challenges[0] (spin100).rewards: badge level 1 pays nothing",
        "challenges[0] (spin100).conditions[0].utcEndAt: the window is already over",
        "challenges[0] (spin100).badgeUrl: no badge file spin.png on the server yet",
    };
    EXPECT_EQ(result.warnings, expected);
}

TEST(ChallengeSetCheckTest, BadgeNamesAndAddresses) {
    for (const char* ok : {"spin.png", "a", "Badge_2-x.jpeg"}) EXPECT_TRUE(ChallengeSetCheck::isBadgeFileName(ok)) << ok;
    // The names "." and ".." use only permitted characters and still have to be refused, as they
    // mean directories and not files.
    for (const char* bad : {"", ".", "..", "a/b", "a b", "spin.png?x"})
        EXPECT_FALSE(ChallengeSetCheck::isBadgeFileName(bad)) << bad;
    // For an address the file name is the part after the last slash; a bare name comes back
    // unchanged.
    EXPECT_EQ(ChallengeSetCheck::badgeFileOf("https://cdn.example/Badges/spin.png"), "spin.png");
    EXPECT_EQ(ChallengeSetCheck::badgeFileOf("spin.png"), "spin.png");
}
