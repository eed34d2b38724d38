// The keno program driven by its autoplay bot, headless and offline: what it writes must add up to
// the profile it leaves behind.

#include "AutoplayRunner.h"

#include "app/GameContent.h"
#include "engine/platform/SqlitePreferences.h"
#include "keno/KenoPayouts.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using autoplay::Exit;
using autoplay::TempDir;
using engine::Json;

namespace {

// The classic room's name as the lobby shows it.
std::string classicRoomName() {
    // The name is read from the game's content, so the tests keep working when the room is renamed
    // there.
    std::vector<LocationContext> locations;
    std::vector<std::string> errors;
    GameContent::parseLocations(
        autoplay::readFile(std::string(KENO_CONTENT_DIR) + "/" + GameContent::LOCATIONS_FILE), locations,
        errors);
    for (const LocationContext& location : locations) {
        if (location.location() == Location::CLASSIC) return location.displayName();
    }
    // Reached when the file cannot be read or has no classic room. Parse errors are not reported
    // here; a wrong name would show as a failed run.
    return "Classic";
}

// Reads the profile from the preferences database in the data directory. The result is empty if
// the stored text is not valid JSON.
std::optional<Json> storedProfile(const autoplay::fs::path& dataDir) {
    engine::SqlitePreferences store((dataDir / "prefs.db").string());
    return engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey));
}

// Output files and the data directory lie below one temporary directory per test, so each test
// begins with a new player.
class AutoplayE2ETest : public ::testing::Test {
protected:
    autoplay::fs::path file(const std::string& name) const { return dir.path() / name; }

    // The checks below rely on these values: 5 picks and a bet of 10 are repeated there as
    // literals and have to be changed together.
    std::vector<std::string> autoplayArguments(int rounds, const std::string& location) const {
        return {"--headless",   "--offline",
                "--autoplay",   std::to_string(rounds),
                "--location",   location,
                "--picks",      "5",
                "--bet",        "10",
                "--speed",      "fast",
                "--seed",       "7",
                "--summary",    file("summary.json").string(),
                "--rounds-log", file("rounds.jsonl").string(),
                "--data-dir",   file("data").string()};
    }

    TempDir dir{"keno-autoplay"};
};

}  // namespace

TEST_F(AutoplayE2ETest, TwentyRoundsLeaveASummaryAndLogThatAddUpToTheSavedProfile) {
    // An empty path means that the temporary directory could not be created.
    ASSERT_FALSE(dir.path().empty());
    const Exit exit = autoplay::runKeno(autoplayArguments(20, classicRoomName()), file("stderr.txt"));
    ASSERT_TRUE(exit.exited) << exit.stderrText;
    // A fresh player has 100 coins; a bad run of draws may end it early, which the program says.
    ASSERT_TRUE(exit.code == 0 || exit.code == 3) << "exit " << exit.code << "\n" << exit.stderrText;

    const std::optional<Json> summary = engine::parseJson(autoplay::readFile(file("summary.json")));
    ASSERT_TRUE(summary.has_value()) << exit.stderrText;
    const std::vector<Json> rounds = autoplay::readJsonLines(file("rounds.jsonl"));
    const int played = (*summary)["rounds"].get<int>();
    EXPECT_EQ(static_cast<int>(rounds.size()), played);
    if (exit.code == 0) {
        EXPECT_EQ(played, 20);
        EXPECT_EQ((*summary)["outcome"], "completed");
    } else {
        EXPECT_LT(played, 20);
        EXPECT_NE(exit.stderrText.find("out of coins after " + std::to_string(played) + " rounds"),
                  std::string::npos)
            << exit.stderrText;
    }

    long long bets = 0;
    long long won = 0;
    // Starting from the summary's value makes the first round, too, prove that the revision went
    // up.
    int previousPlays = (*summary)["playsStart"].get<int>();
    for (const Json& round : rounds) {
        SCOPED_TRACE(round.dump());
        const std::vector<int> picks = round["picks"].get<std::vector<int>>();
        const std::vector<int> drawn = round["drawn"].get<std::vector<int>>();
        const std::vector<bool> red = round["red"].get<std::vector<bool>>();
        const int bet = round["bet"].get<int>();
        EXPECT_EQ(bet, 10);
        ASSERT_EQ(picks.size(), 5u);
        ASSERT_EQ(drawn.size(), 20u);
        ASSERT_EQ(red.size(), 20u);
        // Converting to sets exposes duplicates, as a repeated number would make the set smaller
        // than the list. The sets are sorted, so their first and last elements are enough to check
        // the range 1 to 80.
        const std::set<int> pickSet(picks.begin(), picks.end());
        const std::set<int> drawnSet(drawn.begin(), drawn.end());
        EXPECT_EQ(pickSet.size(), 5u);
        EXPECT_EQ(drawnSet.size(), 20u);
        EXPECT_GE(*drawnSet.begin(), 1);
        EXPECT_LE(*drawnSet.rbegin(), 80);

        int matches = 0;
        int redOnPicks = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (pickSet.count(drawn[i]) == 0) continue;
            ++matches;
            // red runs parallel to drawn: red[i] belongs to the ball drawn[i]. Red balls the
            // player did not pick were skipped above and do not double anything.
            if (red[i]) ++redOnPicks;
        }
        EXPECT_EQ(round["matches"].get<int>(), matches);
        // The classic room doubles the round's payout (at least the bet) for every red ball it matched.
        long long payout = KenoPayouts::payout(5, matches, bet);
        // The shift doubles once per red match. With a bet of 10, a payout of 0 and two red
        // matches, this gives max(0, 10) << 2 = 40; a payout of 30 with one red match gives 60.
        if (redOnPicks > 0) payout = std::max<long long>(payout, bet) << redOnPicks;
        EXPECT_EQ(round["payout"].get<long long>(), payout);
        // Every round saves the profile; the revision only grows.
        EXPECT_GT(round["plays"].get<int>(), previousPlays);
        previousPlays = round["plays"].get<int>();
        bets += bet;
        won += round["payout"].get<long long>();
    }
    EXPECT_EQ((*summary)["totalBet"].get<long long>(), bets);
    EXPECT_EQ((*summary)["totalWon"].get<long long>(), won);
    // Coins from level-ups are the one source besides play, so they have to be added for the
    // balance to come out.
    EXPECT_EQ((*summary)["coinsEnd"].get<long long>(), (*summary)["coinsStart"].get<long long>() - bets +
                                                           won + (*summary)["levelUpCoins"].get<long long>());
    // A lower bound: each round brings at least one ticket, and more are allowed.
    EXPECT_GE((*summary)["ticketsEnd"].get<int>(), (*summary)["ticketsStart"].get<int>() + played);
    EXPECT_GE((*summary)["levelEnd"].get<int>(), (*summary)["levelStart"].get<int>());
    // back() on an empty vector is undefined.
    if (!rounds.empty()) {
        EXPECT_EQ(rounds.back()["level"], (*summary)["levelEnd"]);
    }

    // What the program reported is what it stored on the device.
    const std::optional<Json> profile = storedProfile(file("data"));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ((*profile)["coins"], (*summary)["coinsEnd"]);
    EXPECT_EQ((*profile)["level"], (*summary)["levelEnd"]);
    EXPECT_EQ((*profile)["tickets"], (*summary)["ticketsEnd"]);
    // Only a lower bound, because plays is a revision that a further save may raise.
    EXPECT_GE((*profile)["plays"].get<int>(), (*summary)["plays"].get<int>());
}

TEST_F(AutoplayE2ETest, SigtermSavesTheProfileAndEndsTheRunCleanly) {
    autoplay::KenoProcess keno;
    // The round count is set high so that the signal and not the last round ends the run;
    // otherwise the outcome would be "completed".
    ASSERT_TRUE(keno.start(autoplayArguments(100000, classicRoomName()), file("stderr.txt")));
    // Let a few rounds go by.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the log while the program is still writing it. After 60 seconds the loop gives up, and
    // the check for at least 3 rounds below reports it.
    while (autoplay::readJsonLines(file("rounds.jsonl")).size() < 3 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    keno.signal(SIGTERM);
    const Exit exit = keno.wait(std::chrono::seconds(30));
    // By default SIGTERM ends a process by signal. A normal exit shows that the program handled it
    // and had the chance to save.
    ASSERT_TRUE(exit.exited) << exit.stderrText;
    EXPECT_EQ(exit.code, 0) << exit.stderrText;

    const std::optional<Json> summary = engine::parseJson(autoplay::readFile(file("summary.json")));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ((*summary)["outcome"], "stopped");
    EXPECT_GE((*summary)["rounds"].get<int>(), 3);
    const std::optional<Json> profile = storedProfile(file("data"));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ((*profile)["coins"], (*summary)["coinsEnd"]);
    // Unlike after a full run, the revision must match exactly: the summary and the stored profile
    // describe the same last save.
    EXPECT_EQ((*profile)["plays"], (*summary)["plays"]);
}

TEST_F(AutoplayE2ETest, ABadCommandLineExitsWithTwoAndTheUsage) {
    // Covers an unknown flag, options that are incomplete or contradict each other, such as
    // --server with --offline, and values out of range. None of the rows names a data directory,
    // so a row that is no longer refused would start the program without the test's own one.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-flag"},
        {"--headless", "--autoplay", "5"},
        {"--headless", "--autoplay", "5", "--location", "Classic", "--picks", "5", "--bet", "0"},
        {"--headless", "--speed", "warp"},
        {"--headless", "--server", "http://127.0.0.1:1", "--offline"},
        {"--headless", "--summary", "out.json"},
        {"--headless", "--seconds", "-3"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string shown;
        for (const std::string& a : arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        // The short limit keeps a command line that is wrongly accepted from holding up the test.
        const Exit exit = autoplay::runKeno(arguments, file("stderr.txt"), std::chrono::seconds(30));
        ASSERT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 2);
        EXPECT_NE(exit.stderrText.find("Usage"), std::string::npos) << exit.stderrText;
    }
    // Help that was asked for is a success, unlike the usage text printed after a mistake.
    const Exit help = autoplay::runKeno({"--help"}, file("stderr.txt"), std::chrono::seconds(30));
    EXPECT_TRUE(help.exited);
    EXPECT_EQ(help.code, 0);
}

TEST_F(AutoplayE2ETest, ALocationTheLobbyDoesNotHaveEndsTheRunWithExitOne) {
    // The command line itself is well formed, so this is not a usage error with 2: the name can
    // only be refused once it is compared with the lobby's rooms.
    const Exit exit = autoplay::runKeno(autoplayArguments(3, "Atlantis"), file("stderr.txt"));
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 1) << exit.stderrText;
    EXPECT_NE(exit.stderrText.find("no location named \"Atlantis\""), std::string::npos) << exit.stderrText;
}
