/*
 * Checks how the profile singleton moves between the device's preferences, the scripted server and
 * memory. A test seeds the device copy and the server's document, runs a restore, a save or a
 * login, and then compares the profile, the stored text and the requests the server recorded.
 * Replies arrive as the world advances frames, so a save or login must be followed by deliver()
 * before its server effects are checked; restore() already does that. Device writes are visible at
 * once. Resetting the profile instance while keeping the preferences plays the part of a new run
 * on the same device.
 */
#include "PersistenceFixture.h"

#include "goals/DailyGoalManager.h"
#include "goals/GoalManagerContext.h"
#include "locations/LocationContext.h"
#include "profile/UserInfoExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using engine::Json;
using velmora::data::UserInfo;

namespace {

// --- restoring and the merge rule --------------------------------------------------------------

struct MergeCase {
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores but no spaces, and no two cases may share it.
    const char* what;
    std::optional<Json> device;  // fields of the device copy; none: no copy on the device
    std::optional<Json> remote;  // fields of the server copy; none: the server has none (404)
    bool reachable;
    // Expected after the restore. Plays doubles as the revision number and a save raises it by
    // one, so 120 turns into 122 where adopting the server's e-mail costs two saves.
    int plays, coins;
    const char* email;
    bool serverCopyWritten;  // the device copy afterwards is the server's, with this version
};

class MergeTest : public PersistenceTest, public ::testing::WithParamInterface<MergeCase> {};

// The higher plays count wins and a tie goes to the server. With 120 on both sides and the same
// e-mail, the server's 300 coins are taken; with different e-mails the two adoption saves lift the
// device to 122 before the comparison, so its 5000 coins stay.
TEST_P(MergeTest, DeviceCopyFirstThenTheServerCopyByTheRevisionRule) {
    const MergeCase& c = GetParam();
    // A case without a device copy leaves the key unset, so the profile enters the comparison with
    // its initial 0 plays and a server copy at 40 wins.
    if (c.device) putDeviceCopy(*c.device);
    if (c.remote) server.player = document(*c.remote);
    server.reachable = c.reachable;

    // The completion must run exactly once on every path, including an unreachable server and a
    // 404.
    EXPECT_EQ(restore(), 1);

    EXPECT_EQ(user().Plays(), c.plays);
    EXPECT_EQ(user().Coins(), c.coins);
    EXPECT_EQ(user().Email(), c.email);
    if (c.serverCopyWritten) {
        // The seeded server documents carry no version of their own, so 142 shows that taking the
        // copy stamps it with the running app's version.
        EXPECT_EQ(user().Version(), 142);
        EXPECT_EQ(deviceCopy(), user().toJson());
    } else if (c.device) {
        // Coins alone are compared, because adopting an e-mail rewrites the device copy with new
        // plays and contact, and it then no longer equals the seeded document.
        EXPECT_EQ(deviceCopy()["coins"], c.coins);
    }
    // Restoring never writes the server's copy.
    EXPECT_TRUE(server.saves.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    ::testing::Values(
        // The e-mail is adopted first, through its saves, and the device copy still wins.
        MergeCase{"DeviceAhead", Json{{"plays", 120}, {"coins", 5000}, {"email", "kim@a.example"}},
                  Json{{"plays", 119}, {"coins", 300}, {"email", "kim@b.example"}}, true, 122, 5000,
                  "kim@b.example", false},
        MergeCase{"EqualSameContact", Json{{"plays", 120}, {"coins", 5000}, {"email", "kim@a.example"}},
                  Json{{"plays", 120}, {"coins", 300}, {"email", "kim@a.example"}}, true, 120, 300,
                  "kim@a.example", true},
        MergeCase{"EqualButTheAdoptionSavesTwice",
                  Json{{"plays", 120}, {"coins", 5000}, {"email", "kim@a.example"}},
                  Json{{"plays", 120}, {"coins", 300}, {"email", "kim@b.example"}}, true, 122, 5000,
                  "kim@b.example", false},
        MergeCase{"ServerAhead", Json{{"plays", 120}, {"coins", 5000}}, Json{{"plays", 130}, {"coins", 300}},
                  true, 130, 300, "", true},
        // An operator's copy replaces the device's whatever its revision, without adoption saves.
        MergeCase{"ForcePushWithLowerPlays",
                  Json{{"plays", 120}, {"coins", 5000}, {"email", "kim@a.example"}},
                  Json{{"plays", 50}, {"coins", 300}, {"email", "ops@b.example"}, {"forcePush", true}}, true,
                  50, 300, "ops@b.example", true},
        MergeCase{"NoDeviceCopy", std::nullopt, Json{{"plays", 40}, {"coins", 700}}, true, 40, 700, "", true},
        MergeCase{"ServerUnreachable", Json{{"plays", 120}, {"coins", 5000}},
                  Json{{"plays", 130}, {"coins", 300}}, false, 120, 5000, "", false},
        MergeCase{"NoServerCopy", Json{{"plays", 120}, {"coins", 5000}}, std::nullopt, true, 120, 5000, "",
                  false},
        MergeCase{"NeitherCopy", std::nullopt, std::nullopt, true, 0, 100, "", false}),
    [](const auto& info) { return std::string(info.param.what); });

// Two runs on the same preferences: first there is no profile document and the name comes from its
// own key, then a document is present and supplies the name itself.
TEST_F(PersistenceTest, RestoreReadsTheSeparateKeysAndPutsBackNamesFromOlderCopies) {
    prefs.setInt(UserInfo::kDoubleDipUsedKey, 2);
    prefs.setString(UserInfo::kUsernameKey, "Kim");
    EXPECT_EQ(restore(), 1);
    EXPECT_EQ(user().Name(), "Kim");
    EXPECT_EQ(user().DoubleDipUsed(), 2);

    UserInfo::resetInstance();
    // Some punctuation in the name is stored as two-byte substitutes: C2 A9 comes back as a double
    // quote, C2 99 as an opening brace and C2 AE as a closing brace.
    putDeviceCopy(Json{{"username", "\xC2\xA9Kim\xC2\xA9 \xC2\x99the \xC2\xAE"}, {"coins", 900}});
    int updates = 0;
    // Subscribed after the reset, since the event belongs to the instance and a listener on the
    // earlier one would hear nothing.
    user().UserInfoUpdatedEvent.add([&] { ++updates; });
    EXPECT_EQ(restore(), 1);
    EXPECT_EQ(user().Name(), "\"Kim\" {the }");
    EXPECT_EQ(user().Coins(), 900);
    EXPECT_GE(updates, 1);
}

// --- a device copy that does not read ----------------------------------------------------------

TEST_F(PersistenceTest, AnUnreadableDeviceCopyIsKeptForSupportBeforeItIsRemoved) {
    // The closing brace is absent, so the text as a whole does not parse, although the values in
    // it look intact. None of them may be salvaged: coins end at 100, not 98000.
    const std::string broken = R"({"coins": 98000, "level": 31, "plays": 4)";
    prefs.setString(UserInfo::kUserInfoKey, broken);
    prefs.setString("lastBet", "250");
    // With no server to answer, whatever the profile holds afterwards can come only from the
    // device or the initial values.
    server.reachable = false;

    EXPECT_EQ(restore(), 1);

    // Nothing readable came back: the run continues from the initial values.
    EXPECT_EQ(user().Coins(), 100);
    // Just the profile key goes; an unrelated setting such as lastBet has to survive, which rules
    // out clearing all preferences.
    EXPECT_FALSE(prefs.hasKey(UserInfo::kUserInfoKey));
    EXPECT_EQ(prefs.getString("lastBet"), "250");
    // Kept copies form a JSON array under a key of their own, with the raw text, the time in
    // milliseconds and the same time as readable text in an entry.
    std::optional<Json> kept = engine::parseJson(prefs.getString(UserInfo::kUnreadableUserInfoKey));
    ASSERT_TRUE(kept && kept->is_array() && kept->size() == 1)
        << prefs.getString(UserInfo::kUnreadableUserInfoKey);
    EXPECT_EQ((*kept)[0]["text"], broken);
    // Exact equality works because the test clock moves only when told to.
    EXPECT_EQ((*kept)[0]["utc"], clock.nowUtcMs());
    EXPECT_EQ((*kept)[0]["utcText"], engine::DateTime::utc(clock.nowUtcMs()).toString());

    // Later saves write a fresh device copy and leave the kept one alone.
    user().setCoins(150);
    EXPECT_EQ(deviceCopy()["coins"], 150);
    // Compared as parsed JSON against the value read before the save, so an added, dropped or
    // altered entry would show.
    EXPECT_EQ(engine::parseJson(prefs.getString(UserInfo::kUnreadableUserInfoKey)), kept);
}

TEST_F(PersistenceTest, TheCopyIsRemovedBeforeTheServerCopyIsFetchedAndTheServerCopyThenWins) {
    // Text that is no JSON in any part, as opposed to a document cut short.
    prefs.setString(UserInfo::kUserInfoKey, "not json at all");
    server.player = document(Json{{"plays", 12}, {"coins", 640}});

    EXPECT_EQ(restore(), 1);

    // One element proves two things: a single fetch went out, and the profile key was already gone
    // by then. Were the broken text still there, a run ending during the request would meet it
    // again.
    EXPECT_EQ(server.deviceCopyAtRestore, std::vector<bool>{false});
    EXPECT_EQ(user().Coins(), 640);
    EXPECT_EQ(deviceCopy()["coins"], 640);
    // Taking a good server copy does not discard the kept text.
    EXPECT_TRUE(prefs.hasKey(UserInfo::kUnreadableUserInfoKey));
}

TEST_F(PersistenceTest, KeptCopiesAreNotDuplicatedAndOnlyTheNewestFewStay) {
    server.reachable = false;
    // Simulates one more start of the app on a broken document. The preferences persist across
    // calls, so the kept list grows from call to call.
    const auto restoreFrom = [&](const std::string& text) {
        UserInfo::resetInstance();
        prefs.setString(UserInfo::kUserInfoKey, text);
        // A second passes between runs, so equal texts get different times; the single entry after
        // two equal runs shows that duplicates are judged by text.
        clock.advanceMs(1000);
        restore();
    };
    restoreFrom("[1,2");
    restoreFrom("[1,2");
    auto kept = engine::parseJson(prefs.getString(UserInfo::kUnreadableUserInfoKey));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);

    // Seven new texts follow the one already kept, eight in all. The oldest are dropped from the
    // front, which leaves \"broken 2\" to \"broken 6\", five entries with the newest last.
    for (int i = 0; i < 7; ++i) restoreFrom("broken " + std::to_string(i));
    kept = engine::parseJson(prefs.getString(UserInfo::kUnreadableUserInfoKey));
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), UserInfo::kUnreadableCopiesKept);
    EXPECT_EQ(kept->back()["text"], "broken 6");
    EXPECT_EQ(kept->front()["text"], "broken 2");
    // A document that is valid JSON but no object is just as unreadable.
    restoreFrom("[1,2,3]");
    kept = engine::parseJson(prefs.getString(UserInfo::kUnreadableUserInfoKey));
    EXPECT_EQ(kept->back()["reason"], "not a JSON object");
}

TEST_F(PersistenceTest, APartlyReadableCopyKeepsWhatReadsAndIsKeptAsWrittenBeforeItIsSavedOver) {
    // Valid JSON, but coins is a string where a number is expected. That field falls back to its
    // initial 100 while level and plays are read as usual.
    const std::string text = R"({"coins":"98000","level":12,"plays":40})";
    prefs.setString(UserInfo::kUserInfoKey, text);
    server.reachable = false;

    EXPECT_EQ(restore(), 1);

    EXPECT_EQ(user().Level(), 12);
    EXPECT_EQ(user().Plays(), 40);
    EXPECT_EQ(user().Coins(), 100);
    auto kept = engine::parseJson(prefs.getString(UserInfo::kUnreadableUserInfoKey));
    ASSERT_TRUE(kept && kept->size() == 1);
    // The original text must be set aside here, because the next save would write coins as 100 and
    // the 98000 would be lost.
    EXPECT_EQ((*kept)[0]["text"], text);
    // The reason names the field that did not read; the rest of its wording is left open.
    EXPECT_NE((*kept)[0]["reason"].get<std::string>().find("coins"), std::string::npos);
}

// --- saving to the server ----------------------------------------------------------------------

TEST_F(PersistenceTest, TwentyFourOrdinarySavesStayOnTheDeviceAndTheTwentyFifthAlsoGoesToTheServer) {
    // An ordinary save raises both plays and the save counter, and 24 of them stay just below the
    // limit for sending.
    for (int i = 0; i < 24; ++i) user().save(false);
    deliver();
    EXPECT_TRUE(server.saves.empty());
    EXPECT_EQ(deviceCopy()["plays"], 24);

    // Changing the coins saves by itself, which makes this the twenty-fifth save: it sends the
    // whole document, new coins included, and sets the counter back to 0.
    user().setCoins(777);
    deliver();
    ASSERT_EQ(server.saves.size(), 1u);
    EXPECT_EQ(server.saves[0], user().toJson());
    EXPECT_EQ(server.saves[0]["coins"], 777);
    EXPECT_EQ(user().saveCount(), 0);
    const auto sent = http.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->request.method, "PUT");
    // The space in the game's name has to be percent-encoded in the path.
    EXPECT_NE(sent->request.url.find("/games/Velmora%20Keno/users/"), std::string::npos);
    EXPECT_NE(sent->request.url.find("?platform=android"), std::string::npos);

    // A forced save goes at once and leaves the count where it was.
    user().save(false);
    // The ordinary save before it brings the counter to 1. The forced one sends without touching
    // it, so the server has two saves and the counter still reads 1.
    user().save(true);
    deliver();
    EXPECT_EQ(server.saves.size(), 2u);
    EXPECT_EQ(user().saveCount(), 1);
}

// The bailout flag flips at each refusal, and the server's copy is fetched when it turns to 1. A
// client that keeps being refused therefore does not fetch after every save.
TEST_F(PersistenceTest, RefusedSavesAlternateBetweenFetchingTheServerCopyAndIgnoringTheRefusal) {
    server.refuseSaves = true;
    server.player = document(Json{{"plays", 500}, {"coins", 42}});
    struct Step {
        int restores, bailout;
    };
    // Save one has plays 1, is refused and takes the server's 500. Save two makes 501 and its
    // refusal is ignored. Save three makes 502, and the 500 fetched again is now behind, so the
    // device keeps its own.
    const Step steps[] = {{1, 1}, {1, 0}, {2, 1}};
    for (const Step& s : steps) {
        user().save(true);
        deliver();
        EXPECT_EQ(server.restores, s.restores);
        EXPECT_EQ(user().bailout(), s.bailout);
    }
    // The first fetched copy was ahead and was taken; the second was behind the two saves since.
    EXPECT_EQ(user().Coins(), 42);
    EXPECT_EQ(user().Plays(), 502);
}

// Two failures that are no refusal: a connection that never opens, and a status 500 whose body is
// not JSON. Neither may flip the bailout flag.
TEST_F(PersistenceTest, OnlyARefusalFetchesTheServerCopy) {
    server.reachable = false;
    user().save(true);
    deliver();
    // Replaces the fixture's handler, and with it the counting of restores. The total of two sent
    // requests is what rules out a fetch after this second failure.
    http.setHandler([](const engine::HttpRequest&) {
        return engine::FakeHttpClient::finished(500, "<html>oops</html>");
    });
    user().save(true);
    deliver();
    EXPECT_EQ(server.restores, 0);
    EXPECT_EQ(user().bailout(), 0);
    EXPECT_EQ(http.sentCount(), 2u);
}

TEST_F(PersistenceTest, AnOperatorsCopyIsAcknowledgedOnceAndThenNoLongerEchoed) {
    putDeviceCopy(Json{{"plays", 120}, {"coins", 5000}});
    // Its 80 plays are behind the device's 120, so the copy is taken on the strength of forcePush
    // alone.
    server.player = document(Json{{"plays", 80}, {"coins", 9000}, {"forcePush", true}});
    restore();
    ASSERT_TRUE(user().ForcePush());

    // Refused: the flag stays, the next save still carries it.
    server.refuseSaves = true;
    // The refusal triggers a fetch, which now ends in a 404. If the operator's copy were still
    // there it would be taken again, and the flag would prove nothing about the refused save.
    server.player.reset();
    user().save(true);
    deliver();
    EXPECT_TRUE(user().ForcePush());

    server.refuseSaves = false;
    user().save(true);
    deliver();
    ASSERT_EQ(server.saves.size(), 2u);
    // Refused saves are recorded too, so index 1 is the accepted one. It still carries the flag;
    // the profile and device copy drop it once the reply has arrived.
    EXPECT_EQ(server.saves[1]["forcePush"], true);
    EXPECT_FALSE(user().ForcePush());
    EXPECT_EQ(deviceCopy()["forcePush"], false);
    EXPECT_EQ(user().Coins(), 9000);

    user().save(true);
    deliver();
    EXPECT_EQ(server.saves.back()["forcePush"], false);
}

// --- counters and daily goals ------------------------------------------------------------------

TEST_F(PersistenceTest, CountsBeforeLoginNeverOverwriteTheStoredCountersAndJoinThemAtLogin) {
    putDeviceCopy(Json{{"plays", 10}, {"achievementStats", R"({"classic_spins":12,"rater_close":1})"}});
    restore();
    const LocationContext none;
    // Counted before the stored counters are unpacked, so it is held aside. At login it joins the
    // stored 1 and gives 2.
    user().incrementAchievement(none, "rater_close", 1);
    // An absolute value rather than a step; the increment after it leads to 142.
    user().setAchievement("rater_rated", 141);
    user().incrementAchievement(none, "rater_rated", 1);
    user().save(true);
    deliver();
    // Even a forced save passes the stored text through unchanged. Writing the few early counts
    // instead would wipe out classic_spins.
    EXPECT_EQ(deviceCopy()["achievementStats"], R"({"classic_spins":12,"rater_close":1})");
    EXPECT_EQ(server.saves.back()["achievementStats"], R"({"classic_spins":12,"rater_close":1})");

    // Unpacks the stored text, joins the early counts to it and saves to both places, so the
    // device and the server end with the same text, its keys in sorted order.
    user().finalizeLogin();
    deliver();

    EXPECT_TRUE(user().achievementsInitialized());
    EXPECT_EQ(user().AchievementStatsDict(),
              (UserInfo::Counters{{"classic_spins", 12}, {"rater_close", 2}, {"rater_rated", 142}}));
    EXPECT_EQ(deviceCopy()["achievementStats"], R"({"classic_spins":12,"rater_close":2,"rater_rated":142})");
    EXPECT_EQ(server.saves.back()["achievementStats"], deviceCopy()["achievementStats"]);
}

TEST_F(PersistenceTest, UnreadableCountersAreNeverSavedOverButTheDailyGoalsStillAre) {
    // The same counter appears twice, and such text is treated as unreadable rather than letting
    // one of the values win.
    const std::string stats = R"({"classic_spins":12,"classic_spins":3})";
    GoalManagerContext goals;
    goals.setDailyTimestamp(1'797'990'000'000.0);
    putDeviceCopy(Json{{"achievementStats", stats}, {"dailyGoalsStats", engine::toJsonText(goals)}});
    restore();

    user().finalizeLogin();
    deliver();
    // While this stays false, saves carry the stored counter text as it is, and the increment
    // below never reaches either copy.
    EXPECT_FALSE(user().achievementsInitialized());
    ASSERT_NE(user().goalManagerContext(), nullptr);
    EXPECT_EQ(user().goalManagerContext()->dailyTimestamp(), 1'797'990'000'000.0);

    user().incrementAchievement(LocationContext{}, "rater_close", 1);
    // Daily goals are packed separately, so their change must be saved although the counters are
    // blocked.
    user().goalManagerContext()->setDailyRewardIndex(3);
    user().save(true);
    deliver();

    EXPECT_EQ(deviceCopy()["achievementStats"], stats);
    EXPECT_EQ(server.saves.back()["achievementStats"], stats);
    GoalManagerContext saved;
    ASSERT_TRUE(engine::fromJsonText(deviceCopy()["dailyGoalsStats"].get<std::string>(), saved));
    EXPECT_EQ(saved.dailyRewardIndex(), 3);
}

TEST_F(PersistenceTest, UnpackingFallsBackToTheDevicesOwnCounters) {
    struct Row {
        const char* what;
        const char* deviceStats;
        const char* serverStats;
        bool unpacked;
        UserInfo::Counters counters;
        const char* stats;
    };
    // The server's 9 plays beat the device's 5, so its counter text is tried first and the
    // device's own is the fallback. \"{}\" does read and yields no counters, hence no fallback;
    // when neither text reads, the server's stays in place unchanged.
    const Row rows[] = {
        {"ServerTextReads", R"({"a":1})", R"({"a":2,"b":1})", true, {{"a", 2}, {"b", 1}}, R"({"a":2,"b":1})"},
        {"EmptyBracesReadAsNoCounters", R"({"a":1})", "{}", true, {}, "{}"},
        {"DeviceTextTakesOver", R"({"a":1})", R"({"a":x})", true, {{"a", 1}}, R"({"a":1})"},
        {"NeitherReads", R"({"a":1,"a":1})", R"({"a":x})", false, {}, R"({"a":x})"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Login takes effect once per instance, so a row needs a fresh one to unpack its own
        // texts.
        UserInfo::resetInstance();
        putDeviceCopy(Json{{"plays", 5}, {"achievementStats", r.deviceStats}});
        server.player = document(Json{{"plays", 9}, {"achievementStats", r.serverStats}});
        restore();
        user().finalizeLogin();
        deliver();
        EXPECT_EQ(user().achievementsInitialized(), r.unpacked);
        EXPECT_EQ(user().AchievementStatsDict(), r.counters);
        EXPECT_EQ(user().achievementStats(), r.stats);
    }
}

TEST_F(PersistenceTest, DailyGoalStateThatDoesNotReadFallsBackToThePreviousOrAnEmptyOne) {
    server.reachable = false;
    putDeviceCopy(Json{{"dailyGoalsStats", "{broken"}});
    restore();
    auto previous = std::make_unique<GoalManagerContext>();
    previous->setDailyRewardIndex(2);
    // Hands over ownership of a context that is in place before login; the stored text does not
    // read, so login must leave this one standing.
    user().setGoalManagerContext(std::move(previous));
    user().finalizeLogin();
    ASSERT_NE(user().goalManagerContext(), nullptr);
    EXPECT_EQ(user().goalManagerContext()->dailyRewardIndex(), 2);

    // The reset also drops the earlier context, so login has to supply an empty one, with reward
    // index 0, and not leave a null pointer.
    UserInfo::resetInstance();
    putDeviceCopy(Json{{"dailyGoalsStats", ""}});
    restore();
    user().finalizeLogin();
    ASSERT_NE(user().goalManagerContext(), nullptr);
    EXPECT_EQ(user().goalManagerContext()->dailyRewardIndex(), 0);
}

TEST_F(PersistenceTest, AServerCopyTakenAfterLoginBringsItsCountersAlong) {
    putDeviceCopy(Json{{"plays", 10}, {"achievementStats", R"({"classic_spins":3})"}});
    restore();
    user().finalizeLogin();
    deliver();

    // The next save is refused and the server's copy, an operator's repair, is fetched.
    server.refuseSaves = true;
    // By now the device stands at 12 plays, 10 restored plus the login and the forced save, so
    // this copy at 11 gets in through forcePush.
    server.player = document(Json{{"plays", 11},
                                  {"coins", 60000},
                                  {"forcePush", true},
                                  {"achievementStats", R"({"classic_spins":900,"tree_spins":40})"}});
    user().save(true);
    deliver();
    ASSERT_EQ(user().Coins(), 60000);

    // Must build on the server's counters. Had the unpacked ones from login stayed in memory, this
    // save would put classic_spins back to 3.
    user().incrementAchievement(LocationContext{}, "rater_close", 1);
    EXPECT_EQ(deviceCopy()["achievementStats"], R"({"classic_spins":900,"rater_close":1,"tree_spins":40})");
}

// Counters are merged against a base, the values last unpacked or last accepted by the server.
// Steps since then are added to the server's value: base 3, now 5, server 900 gives 902. A counter
// the server copy lacks gets just the steps, so d at 7 plus one ends as 1, not 8.
TEST_F(PersistenceTest, AnAdoptedServerCopyKeepsItsCountersAndGainsWhatThisDeviceCountedSince) {
    using Counts = std::vector<std::pair<std::string, int>>;
    struct Case {
        const char* what;
        const char* deviceStats;
        Counts beforeLogin;
        // The login save is refused and the server copy taken right then.
        bool refuseLogin;
        Counts afterLogin;
        // Counted after a save the server took; the base moves to what that save carried.
        Counts afterAcceptedSave;
        const char* serverStats;
        UserInfo::Counters expected;
    };
    const std::vector<Case> cases = {
        {"nothing counted since unpacking", R"({"a":3})", {}, false, {}, {}, R"({"a":900,"c":40})",
         {{"a", 900}, {"c", 40}}},
        {"counted since unpacking", R"({"a":3})", {}, false, {{"a", 1}, {"a", 1}, {"b", 1}}, {},
         R"({"a":900,"c":40})", {{"a", 902}, {"b", 1}, {"c", 40}}},
        // Two or more sets the counter (a version number, a best score): the device's value is newest.
        {"a counter set since unpacking", R"({"a":3,"v":140})", {}, false, {{"v", 142}, {"v", 1}}, {},
         R"({"a":900,"v":141})", {{"a", 900}, {"v", 143}}},
        {"counted before login, login save refused", R"({"a":12})", {{"b", 1}, {"a", 1}}, true, {},
         {}, R"({"a":20})", {{"a", 21}, {"b", 1}}},
        {"only what came after the last accepted save", R"({"a":3})", {}, false, {{"a", 1}, {"a", 1}},
         {{"a", 1}, {"a", 1}}, R"({"a":10})", {{"a", 12}}},
        {"a set counter the server has taken", R"({"v":140})", {}, false, {{"v", 142}}, {{"a", 1}},
         R"({"a":4,"v":150})", {{"a", 5}, {"v", 150}}},
        {"a counter the server copy lacks", R"({"a":3,"d":7})", {}, false, {{"d", 1}}, {}, R"({"a":5})",
         {{"a", 5}, {"d", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest has already run SetUp once, so the teardown comes first to keep the pairs
        // balanced.
        TearDown();
        prefs.deleteAll();
        SetUp();
        // SetUp does not touch this member; without the assignment, refuseSaves from the previous
        // case would also refuse this login.
        server = Server();
        putDeviceCopy(Json{{"plays", 10}, {"achievementStats", c.deviceStats}});
        restore();
        for (const auto& [trait, n] : c.beforeLogin) user().incrementAchievement(LocationContext{}, trait, n);
        const engine::Json remote = document(Json{{"plays", 50}, {"achievementStats", c.serverStats}});
        // Armed after the restore, otherwise the copy with 50 plays would be taken there and the
        // refused login would have nothing left to merge.
        if (c.refuseLogin) {
            server.refuseSaves = true;
            server.player = remote;
        }
        user().finalizeLogin();
        deliver();
        for (const auto& [trait, n] : c.afterLogin) user().incrementAchievement(LocationContext{}, trait, n);
        if (!c.afterAcceptedSave.empty()) {
            // Accepted, so the base moves: with a at 5 sent and two more steps, the server's 10
            // becomes 12, not 14.
            user().save(true);
            deliver();
            for (const auto& [trait, n] : c.afterAcceptedSave)
                user().incrementAchievement(LocationContext{}, trait, n);
        }
        if (!c.refuseLogin) {
            server.refuseSaves = true;
            // Set again after the accepted saves, because the server stores what it accepts and
            // would otherwise hand back the device's own document.
            server.player = remote;
            user().save(true);
            deliver();
        }
        EXPECT_EQ(user().AchievementStatsDict(), c.expected);
        EXPECT_EQ(deviceCopy()["achievementStats"], UserInfoExtensions::toJsonString(c.expected));
    }
}

TEST_F(PersistenceTest, TheServersLoyaltyStartDateIsTakenEvenWhenTheDeviceCopyIsNewer) {
    putDeviceCopy(Json{{"plays", 10}});
    server.player = document(Json{{"plays", 4}, {"loyaltyStartDate", "2026-12-01T08:00:00Z"}});
    restore();
    // Still 10, so unlike an adopted e-mail the date reaches the device copy without a save that
    // counts.
    EXPECT_EQ(user().Plays(), 10);
    EXPECT_EQ(user().loyaltyStartDateText(), "2026-12-01T08:00:00Z");
    EXPECT_EQ(deviceCopy()["loyaltyStartDate"], "2026-12-01T08:00:00Z");
}

// --- login -------------------------------------------------------------------------------------

TEST_F(PersistenceTest, LoginCountsOncePerRunSavesEverywhereAndLoadsTheGoals) {
    // Login adds one to logins and plays and lifts the version from 130 to 142, all within a
    // single save that also goes to the server at once.
    putDeviceCopy(Json{{"plays", 10}, {"logins", 4}, {"version", 130}});
    restore();
    int loggedIn = 0;
    int updates = 0;
    user().UserLoggedInEvent.add([&] { ++loggedIn; });
    user().UserInfoUpdatedEvent.add([&] { ++updates; });

    user().finalizeLogin();
    deliver();

    EXPECT_TRUE(user().loggedIn());
    EXPECT_EQ(user().Logins(), 5);
    EXPECT_EQ(user().Version(), 142);
    EXPECT_EQ(user().Plays(), 11);
    EXPECT_EQ(loggedIn, 1);
    EXPECT_GE(updates, 2);
    EXPECT_TRUE(DailyGoalManager::instance()->initialized());
    ASSERT_EQ(server.saves.size(), 1u);
    EXPECT_EQ(server.saves[0]["logins"], 5);
    EXPECT_EQ(deviceCopy()["logins"], 5);

    updates = 0;
    // A repeated login in the same run changes no counter and sends nothing, yet listeners still
    // get exactly one update.
    user().finalizeLogin();
    deliver();
    EXPECT_EQ(user().Logins(), 5);
    EXPECT_EQ(loggedIn, 1);
    EXPECT_EQ(server.saves.size(), 1u);
    EXPECT_EQ(updates, 1);
}

}  // namespace
