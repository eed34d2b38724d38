// Bonus games through the real program: the autoplay bot plays them in every themed room, and a
// player killed inside one finds the round paid, once, on the next start.

#include "AutoplayRunner.h"

#include "app/GameContent.h"
#include "engine/platform/SqlitePreferences.h"
#include "keno/KenoPayouts.h"
#include "keno/RoundInFlight.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using autoplay::Exit;
using autoplay::TempDir;
using engine::Json;
namespace fs = std::filesystem;

namespace {

// Runs keno as a child process on a throwaway data directory and checks what it leaves there:
// summary, rounds log, save log and the profile in prefs.db. makeVeteran has to come first,
// because it lets the program create a profile and then raises three fields in it. One test
// recomputes the payouts from the logged picks and balls; the other kills the program again and
// again and compares the next run's saves with the coins and round stored before it. Both keep one
// data directory throughout, so the balance carries over from run to run.
std::vector<LocationContext> shippedLocations() {
    std::vector<LocationContext> locations;
    std::vector<std::string> errors;
    GameContent::parseLocations(autoplay::readFile(std::string(KENO_CONTENT_DIR) + "/" + GameContent::LOCATIONS_FILE),
                                locations, errors);
    return locations;
}

std::vector<std::string> bonusRooms() {
    std::vector<std::string> rooms;
    for (const LocationContext& l : shippedLocations())
        if (l.hasMiniGame()) rooms.push_back(l.displayName());
    return rooms;
}

// Opens the store for this one read and closes it on return; the tests call it while no keno
// process is running. A profile that does not parse comes back as a null Json, which is_object()
// tells apart.
Json storedProfile(const fs::path& dataDir) {
    engine::SqlitePreferences store((dataDir / "prefs.db").string());
    return engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey)).value_or(Json());
}

// A level-25 player with coins and powerups to spare, the way a data folder would hold one.
void makeVeteran(const fs::path& base, const fs::path& dataDir) {
    // A one-second run without autoplay makes the program write its own complete profile, so the
    // edits below change three fields and keep the rest as keno stored it.
    const Exit first = autoplay::runKeno({"--headless", "--offline", "--seconds", "1", "--data-dir", dataDir.string()},
                                         base / "stderr-first.txt");
    ASSERT_TRUE(first.exited && first.code == 0) << first.stderrText;
    engine::SqlitePreferences store((dataDir / "prefs.db").string());
    std::optional<Json> profile = engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey));
    ASSERT_TRUE(profile.has_value());
    (*profile)["level"] = 25;
    (*profile)["coins"] = 1'000'000;
    (*profile)["powerups"] = 500;
    store.setString(velmora::data::UserInfo::kUserInfoKey, profile->dump());
}

// The 2 picks and the bet of 10 are repeated in the payout check of the first test, so they have
// to change together.
std::vector<std::string> autoplayArgs(const std::string& room, int rounds, const fs::path& dataDir, int seed) {
    return {"--headless", "--offline", "--autoplay", std::to_string(rounds), "--location", room, "--picks", "2",
            "--bet",      "10",        "--powerup",  "--speed", "fast",     "--seed",     std::to_string(seed),
            "--log-level", "warn",     "--data-dir", dataDir.string()};
}

}  // namespace

TEST(BonusGamesE2ETest, TheBotPlaysTheBonusGameOfEveryRoomAndItsWinningsJoinThePayout) {
    TempDir dir("keno-bonus-autoplay");
    const fs::path dataDir = dir.path() / "data";
    makeVeteran(dir.path(), dataDir);
    const std::vector<std::string> rooms = bonusRooms();
    // Also guards the loop below: an empty list would make it run zero times and pass without a
    // single round played.
    ASSERT_EQ(rooms.size(), 8u);
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        SCOPED_TRACE(rooms[r]);
        const fs::path summaryFile = dir.path() / ("summary-" + std::to_string(r) + ".json");
        const fs::path roundsFile = dir.path() / ("rounds-" + std::to_string(r) + ".jsonl");
        std::vector<std::string> args = autoplayArgs(rooms[r], 12, dataDir, static_cast<int>(r) + 3);
        args.insert(args.end(), {"--summary", summaryFile.string(), "--rounds-log", roundsFile.string()});
        const Exit exit = autoplay::runKeno(args, dir.path() / "stderr.txt");
        ASSERT_TRUE(exit.exited && exit.code == 0) << "exit " << exit.code << "\n" << exit.stderrText;
        const Json summary = engine::parseJson(autoplay::readFile(summaryFile)).value_or(Json());
        ASSERT_TRUE(summary.is_object());
        // Twelve rounds must bring at least one bonus game, or the checks on steps and totals
        // below would have nothing to look at.
        EXPECT_GT(summary["bonusGames"].get<int>(), 0);

        long long bonusWon = 0, won = 0;
        int games = 0;
        for (const Json& round : autoplay::readJsonLines(roundsFile)) {
            SCOPED_TRACE(round.dump());
            const std::vector<int> picks = round["picks"].get<std::vector<int>>();
            const std::set<int> pickSet(picks.begin(), picks.end());
            int matches = 0;
            bool redOnPick = false;
            const std::vector<int> drawn = round["drawn"].get<std::vector<int>>();
            const std::vector<bool> red = round["red"].get<std::vector<bool>>();
            // drawn and red run in parallel: red[i] tells the colour of the ball drawn[i]. With
            // picks 4 and 9, a red 9 at index 3 gives one match and sets redOnPick, while a red 17
            // is skipped and changes neither.
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                if (pickSet.count(drawn[i]) == 0) continue;
                ++matches;
                redOnPick = redOnPick || red[i];
            }
            long long bonus = 0;
            if (round.contains("bonus")) {
                ++games;
                long long sum = 0;
                for (const Json& step : round["bonus"]["steps"]) sum += step["won"].get<long long>();
                bonus = round["bonus"]["total"].get<long long>();
                EXPECT_EQ(sum, bonus) << "the steps add up to the game's total";
                EXPECT_FALSE(round["bonus"]["steps"].empty());
            }
            EXPECT_EQ(round.contains("bonus"), redOnPick) << "a red ball on a pick, and only that, opens the game";
            // The bonus is added on top of the paytable amount and not multiplied by the bet. In a
            // round without a bonus game it is 0, so the same formula covers both cases.
            EXPECT_EQ(round["payout"].get<long long>(), KenoPayouts::payout(2, matches, 10) + bonus);
            bonusWon += bonus;
            won += round["payout"].get<long long>();
        }
        EXPECT_EQ(games, summary["bonusGames"].get<int>());
        EXPECT_EQ(summary["bonusWon"].get<long long>(), bonusWon);
        EXPECT_EQ(summary["totalWon"].get<long long>(), won);
        // won already contains the bonus winnings, so bonusWon must not be added again. Starting
        // from 1,000,000 with 120 bet, 300 won and 500 for levels, the end is 1,000,680.
        EXPECT_EQ(summary["coinsEnd"].get<long long>(), summary["coinsStart"].get<long long>() -
                                                            summary["totalBet"].get<long long>() + won +
                                                            summary["levelUpCoins"].get<long long>());
        EXPECT_EQ(storedProfile(dataDir)["coins"], summary["coinsEnd"]);
    }
}

// Killed at random moments inside bonus games: the next start pays the stored coins plus the one
// settlement the device held, never a second.
TEST(BonusGamesE2ETest, KilledInsideBonusGamesTheRoundIsPaidExactlyOnce) {
    constexpr int kKills = 30;
    TempDir dir("keno-bonus-kills");
    const fs::path dataDir = dir.path() / "data";
    makeVeteran(dir.path(), dataDir);
    const std::vector<std::string> rooms = bonusRooms();
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> killAfterMs(0, 900);
    int settled = 0;
    // Passes 0 to 29 must reach a bonus game before their kill. Pass 30 is there to see the round
    // left by pass 29 settled, so it may end without one.
    for (int run = 0; run <= kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Json before = storedProfile(dataDir);
        ASSERT_TRUE(before.is_object());
        const long long coins = before["coins"].get<long long>();
        const std::optional<RoundInFlight> pending = RoundInFlight::parse(before.value("roundInFlight", std::string()));
        const long long settlement = pending ? pending->settlementCoins() : 0;

        const fs::path saveLog = dir.path() / ("saves-" + std::to_string(run) + ".jsonl");
        // A million rounds keep the bot playing until the kill, so the program does not finish by
        // itself first.
        std::vector<std::string> args =
            autoplayArgs(rooms[static_cast<std::size_t>(run) % rooms.size()], 1000000, dataDir, run + 11);
        args.insert(args.end(), {"--save-log", saveLog.string()});
        autoplay::KenoProcess keno;
        ASSERT_TRUE(keno.start(args, dir.path() / "stderr.txt"));

        // Up to the first bet the saves hold the old coins, then those plus the settlement, never more.
        bool inBonus = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!inBonus && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A bonus game of this run: the saves before the settlement still carry the old round.
            bool cleared = false;
            for (const Json& line : autoplay::readJsonLines(saveLog)) {
                // Saves of (in flight, in bonus), then (not in flight), then (in flight, in bonus)
                // set inBonus at the third: the first belongs to the round left over from the
                // previous pass.
                if (!line["inFlight"].get<bool>()) cleared = true;
                inBonus = inBonus || (cleared && line["inBonus"].get<bool>());
            }
        }
        if (run < kKills) {
            ASSERT_TRUE(inBonus) << "no bonus game within a minute";
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        }
        keno.signal(SIGKILL);
        const Exit exit = keno.wait(std::chrono::seconds(10));
        ASSERT_EQ(exit.signal, SIGKILL) << "exit " << exit.code << "\n" << exit.stderrText;

        // Read again after the process is gone, so that saves written between the last poll and
        // the kill are included.
        const std::vector<Json> saves = autoplay::readJsonLines(saveLog);
        // The settlement's experience may take the player up a level, whose bonus comes with it.
        const int levelBefore = before["level"].get<int>();
        // Sums the bonuses of the levels above levelBefore: from 25 to 27 it adds those of 26 and
        // 27, and with no level gained it is 0.
        auto levelUpCoins = [&](int level) {
            long long bonus = 0;
            for (int l = levelBefore + 1; l <= level; ++l) bonus += velmora::data::UserInfo::levelUpBonusCoinsFor(l);
            return bonus;
        };
        bool paid = false;
        // With 5,000 stored and a settlement of 200, saves may show 5,000, then 5,200 once
        // settled; 5,400 would fail. The walk stops at the next round in flight, because bets and
        // wins move the coins from there on.
        for (const Json& line : saves) {
            if (line["inFlight"].get<bool>() && paid) break;  // the first bet of this run
            const long long seen = line["coins"].get<long long>();
            // With or without the bonus of a level the settlement reached (credited with it or just after).
            const long long settledCoins = coins + settlement;
            const long long withBonus = settledCoins + levelUpCoins(line["level"].get<int>());
            const bool isSettled = seen == settledCoins || seen == withBonus;
            // Coins and round have to change in the same save. One that shows the settlement while
            // the round is still in flight does not count as paid and fails the comparison with
            // the old coins.
            if (isSettled && !line["inFlight"].get<bool>()) paid = true;
            if (!paid) {
                EXPECT_EQ(seen, coins);
            } else {
                EXPECT_TRUE(isSettled) << "paid twice? " << line.dump();
            }
        }
        if (pending) {
            std::string seen;
            for (const Json& line : saves) seen += line.dump() + "\n";
            EXPECT_TRUE(paid) << "the interrupted round was not settled: stored " << coins << " + " << settlement
                              << " from " << before.value("roundInFlight", std::string()) << "\nsaves:\n" << seen
                              << autoplay::readFile(dir.path() / "stderr.txt");
            ++settled;
        }
    }
    // Counts the passes that began with a round to settle; at least 15 are needed, since a pass
    // without one says nothing about paying once.
    EXPECT_GE(settled, kKills / 2) << "most kills should land with a round in flight";
}
