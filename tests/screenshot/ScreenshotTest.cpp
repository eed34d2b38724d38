// Screens of the real program rendered headless at fixed game times, compared with the reference
// pictures in tests/screenshot/reference. On a mismatch the picture and a difference image (red
// where they differ) are written next to the test program. KENO_UPDATE_SCREENSHOTS=1 rewrites the
// references after an intended change of the look.
#include "engine/Json.h"
#include "engine/host/ImageCompare.h"
#include "screenshot/ChallengeSeason.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lies in the source tree and not beside the test program, so an update run rewrites the very
// pictures that later runs compare with.
const fs::path kReferenceDir = fs::path(KENO_SOURCE_DIR) / "tests" / "screenshot" / "reference";

// Runs the game and returns its exit status; output goes to a log file beside the picture.
int runKeno(const std::vector<std::string>& args, const fs::path& log) {
    // The child turns into the game while the parent waits for it. The time zone is set in the
    // child only, so the test program keeps its own.
    const pid_t pid = fork();
    if (pid == 0) {
        // Local midnight (the goals' countdown) is the same wherever the tests run.
        setenv("TZ", "UTC", 1);
        // execv wants writable char pointers ended by a null one. They point into program and
        // copy, so both strings and vector must stay alive and unchanged until the call.
        std::vector<char*> argv;
        std::string program = std::string(KENO_BIN_DIR) + "/keno";
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        // Taken by reference: a pointer into a by-value loop variable would dangle after each
        // turn.
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Both output streams share this one open file and its position, so their lines follow one
        // another instead of overwriting. If the log cannot be opened, the game still runs and
        // writes to the test's own output.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the buffers inherited from the test program, and 127 is a status the callers
        // reject.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A game ended by a signal has no exit status and gives -1, which no normal exit can produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One picture to take. The name is both the test's suffix and the stem of its data folder, log,
// picture and reference, so it must be unique and hold only letters, digits and underscores, as
// GoogleTest requires.
struct Screen {
    const char* name;
    // Added after the arguments common to all screens.
    std::vector<std::string> args;
    // Played against a keno-server with a challenge season instead of offline.
    bool season = false;
};

// Adds nothing to the GoogleTest base; it gives the three groups of screens below one shared test
// body.
class ScreenshotTest : public ::testing::TestWithParam<Screen> {};

}  // namespace

TEST_P(ScreenshotTest, LooksAsItShould) {
    const Screen& screen = GetParam();
    if (!fs::exists(std::string(KENO_BIN_DIR) + "/keno")) GTEST_SKIP() << "the keno program is not built";
    const fs::path out = fs::current_path() / "screenshots";
    fs::create_directories(out);
    const fs::path data = out / (std::string(screen.name) + "-data");
    // Progress saved by an earlier run would change what the game shows, so each run starts from
    // an empty install.
    fs::remove_all(data);
    const fs::path actual = out / (std::string(screen.name) + ".png");
    // With the old picture gone, finding one after the run proves that this run wrote it.
    fs::remove(actual);

    std::vector<std::string> args = {"--headless", "--offline", "--seed", "7", "--data-dir", data.string(),
                                     "--screenshot", actual.string()};
    // Declared outside the branch so that it lives on while the game talks to it.
    e2e::ServerProcess server;
    if (screen.season) {
        if (!fs::exists(e2e::kServerBinary) || !fs::exists(e2e::kAdminBinary))
            GTEST_SKIP() << "keno-server or keno-admin is not built";
        std::string why;
        ASSERT_TRUE(screenshot::prepareChallengeSeason(out / (std::string(screen.name) + "-server"), data,
                                                       std::string(KENO_BIN_DIR) + "/keno", server, why))
            << why;
        // Position 1 holds "--offline". It becomes "--server" and the address goes in right behind
        // it, giving --headless, --server, the address, --seed, 7 and so on. Reordering the common
        // arguments would break this.
        args[1] = "--server";
        args.insert(args.begin() + 2, server.url());
    }
    args.insert(args.end(), screen.args.begin(), screen.args.end());
    const int status = runKeno(args, out / (std::string(screen.name) + ".log"));
    ASSERT_TRUE(status == 0 || status == 3) << "keno exited with " << status << "; see " << screen.name << ".log";
    ASSERT_TRUE(fs::exists(actual)) << "no screenshot written";

    const fs::path reference = kReferenceDir / (std::string(screen.name) + ".png");
    // Only the variable's presence counts, so even an empty value or 0 rewrites the reference.
    if (std::getenv("KENO_UPDATE_SCREENSHOTS") != nullptr) {
        fs::copy_file(actual, reference, fs::copy_options::overwrite_existing);
        // Reported as skipped, since a picture just copied over its reference has not been
        // compared with anything.
        GTEST_SKIP() << "reference rewritten: " << reference;
    }
    ASSERT_TRUE(fs::exists(reference)) << "no reference picture " << reference;
    const fs::path diff = out / (std::string(screen.name) + ".diff.png");
    const engine::ImageComparison result = engine::compareImages(actual.string(), reference.string(), 24, 0.002,
                                                                 diff.string());
    // Checked first, so that a picture that cannot be read fails with its own error and not with a
    // count of differing pixels.
    ASSERT_TRUE(result.readable) << result.error;
    EXPECT_TRUE(result.matches) << result.differentPixels << " of " << result.totalPixels
                                << " pixels differ; see " << diff;
}

// The last argument names each test after its screen, so a single one can be chosen with a filter
// such as Screens/ScreenshotTest.LooksAsItShould/lobby. The goals screen is given a start time
// because its countdown to midnight would otherwise differ from run to run.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenshotTest,
    ::testing::Values(Screen{"loading", {"--at", "0.5"}}, Screen{"lobby", {"--at", "4"}},
                      Screen{"table_idle", {"--scene", "table", "--at", "5"}},
                      Screen{"big_win", {"--scene", "big-win", "--at", "4.6"}},
                      Screen{"bet_panel", {"--scene", "bet-panel", "--at", "5"}},
                      Screen{"error_popup", {"--scene", "error", "--at", "4"}},
                      Screen{"challenges_empty", {"--scene", "challenges", "--at", "4"}},
                      Screen{"daily_goals",
                             {"--scene", "daily-goals", "--start-time", "2027-01-10T18:52:46Z", "--at", "4.5"}},
                      Screen{"achievements", {"--scene", "achievements", "--at", "4.5"}},
                      Screen{"notification",
                             {"--scene", "notification", "--start-time", "2027-01-10T18:52:46Z", "--at", "4.5"}},
                      Screen{"paytable", {"--scene", "paytable", "--start-time", "2027-01-10T18:52:46Z", "--at", "4.5"}},
                      Screen{"store", {"--scene", "store", "--at", "5"}},
                      Screen{"store_powerups", {"--scene", "store-powerups", "--at", "5"}},
                      Screen{"payment_sheet", {"--scene", "payment-sheet", "--at", "5"}},
                      Screen{"ad", {"--scene", "ad", "--ads", "fill", "--at", "6"}},
                      Screen{"settings", {"--scene", "settings", "--at", "4"}},
                      Screen{"how_to_play_first", {"--scene", "how-to-play", "--at", "4"}},
                      Screen{"how_to_play_last", {"--scene", "how-to-play-last", "--at", "5"}},
                      Screen{"support_home", {"--scene", "support", "--at", "4"}},
                      Screen{"support_faq", {"--scene", "support-faq", "--at", "4"}},
                      Screen{"table_mid_draw",
                             {"--autoplay", "2", "--location", "Classic", "--picks", "5", "--bet", "10", "--at", "9"}},
                      Screen{"wheel", {"--scene", "wheel", "--at", "6"}},
                      Screen{"wheel_spin", {"--scene", "wheel-spin", "--at", "14"}},
                      Screen{"reward", {"--scene", "reward", "--at", "4"}},
                      Screen{"reward_collect", {"--scene", "reward-collect", "--at", "4"}},
                      Screen{"gift", {"--scene", "gift", "--at", "4"}},
                      Screen{"piggy", {"--scene", "piggy", "--at", "4"}},
                      Screen{"achievement_level_up", {"--scene", "achievement-level-up", "--at", "3.6"}},
                      Screen{"coin_flight", {"--scene", "coin-flight", "--at", "3.9"}}),
    [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// The challenge screens with a season in play: cards with progress, the badge collection with a
// badge of an earlier season, and a badge's reward.
INSTANTIATE_TEST_SUITE_P(
    ChallengeSeason, ScreenshotTest,
    ::testing::Values(
        Screen{"challenges", {"--scene", "challenges", "--start-time", "2027-01-10T18:52:46Z", "--at", "5"}, true},
        Screen{"challenge_badges", {"--scene", "challenge-badges", "--start-time", "2027-01-10T18:52:46Z", "--at", "5"}, true},
        Screen{"challenge_reward", {"--scene", "challenge-reward", "--start-time", "2027-01-10T18:52:46Z", "--at", "5.5"}, true}),
    [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// Each room's bonus game as it opens and after its first resolved tap (a race, a spin, a pick), and
// one game-over.
INSTANTIATE_TEST_SUITE_P(
    BonusGames, ScreenshotTest,
    ::testing::Values(
        Screen{"bonus_frontier_open", {"--scene", "bonus", "--location", "Frontier", "--at", "3.5"}},
        Screen{"bonus_frontier_first", {"--scene", "bonus", "--location", "Frontier", "--bonus-taps", "1", "--at", "9"}},
        Screen{"bonus_sea_open", {"--scene", "bonus", "--location", "Sea of Treasures", "--at", "4"}},
        Screen{"bonus_sea_first", {"--scene", "bonus", "--location", "Sea of Treasures", "--bonus-taps", "1", "--at", "6"}},
        Screen{"bonus_grove_open", {"--scene", "bonus", "--location", "Old Grove", "--at", "3.5"}},
        Screen{"bonus_grove_first", {"--scene", "bonus", "--location", "Old Grove", "--bonus-taps", "1", "--at", "6"}},
        Screen{"bonus_space_open", {"--scene", "bonus", "--location", "Omega Centauri", "--at", "3.5"}},
        Screen{"bonus_space_first", {"--scene", "bonus", "--location", "Omega Centauri", "--bonus-taps", "1", "--at", "7"}},
        Screen{"bonus_city_open", {"--scene", "bonus", "--location", "The Lost City", "--at", "3.5"}},
        Screen{"bonus_city_first", {"--scene", "bonus", "--location", "The Lost City", "--bonus-taps", "1", "--at", "7"}},
        Screen{"bonus_caravan_open", {"--scene", "bonus", "--location", "Caravan", "--at", "3.5"}},
        Screen{"bonus_caravan_first", {"--scene", "bonus", "--location", "Caravan", "--bonus-taps", "1", "--at", "5"}},
        Screen{"bonus_dino_open", {"--scene", "bonus", "--location", "Neanderthal", "--at", "3.5"}},
        Screen{"bonus_dino_first", {"--scene", "bonus", "--location", "Neanderthal", "--bonus-taps", "1", "--at", "5"}},
        Screen{"bonus_hrodi_open", {"--scene", "bonus", "--location", "Hrodijord", "--at", "3.5"}},
        Screen{"bonus_hrodi_first", {"--scene", "bonus", "--location", "Hrodijord", "--bonus-taps", "1", "--at", "5"}},
        Screen{"bonus_caravan_game_over", {"--scene", "bonus", "--location", "Caravan", "--bonus-taps", "10", "--at", "8"}}),
    [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// Guards the screen tests against a comparison that accepts everything or nothing.
TEST(ImageCompare, ToleratesAntiAliasingButNotChanges) {
    // The comparison itself: a picture matches itself and not a different one.
    const fs::path a = kReferenceDir / "lobby.png";
    const fs::path b = kReferenceDir / "loading.png";
    if (!fs::exists(a) || !fs::exists(b)) GTEST_SKIP() << "references missing";
    EXPECT_TRUE(engine::compareImages(a.string(), a.string()).matches);
    const auto different = engine::compareImages(a.string(), b.string());
    // Shows that the mismatch below comes from the pictures' contents and not from a file that
    // failed to load.
    EXPECT_TRUE(different.readable);
    EXPECT_FALSE(different.matches);
    // A missing file has to come back as unreadable instead of throwing or ending the program.
    EXPECT_FALSE(engine::compareImages("/nonexistent.png", a.string()).readable);
}

// Reads the texts the game reports for a scene instead of its pixels, so a wrong number is named
// outright. The expected values follow from the fixed seed, start time and moment. The goals scene
// starts at 18:52:46 and is caught 4.5 s later, at 18:52:50.5, which leaves 5:07:09.5 to midnight,
// shown as 5:07:09.
TEST(SceneTexts, ScreensShowTheirCountsAndLines) {
    if (!fs::exists(std::string(KENO_BIN_DIR) + "/keno")) GTEST_SKIP() << "the keno program is not built";
    const fs::path out = fs::current_path() / "screenshots";
    fs::create_directories(out);
    // The figures within a case depend on each other. In the pay table, the chances fit 20 numbers
    // drawn from 80: 80 x 1.3875% + 20 x 13.875% + 10 x 43.087% is about 8.194 back on a bet of
    // 10, hence 81.94%. In the big win, 100 + 1,833 makes 1,933.
    struct Case {
        const char* scene;
        std::vector<std::string> expected;
    } cases[] = {
        {"daily-goals", {"DAILY GOALS", "New goals in: 5:07:09", "TO DO", "NEW GOALS"}},
        // Classic, three picks at 10: the rows from three matches down with their exact chances.
        {"paytable", {"PAYS FOR 3 PICKS", "3:", "80", "1.4%", "2:", "20", "13.9%", "1:", "10", "43.1%",
                      "Pays back 81.94% of every bet"}},
        // Mid count-up: the bar (100 before the win) counts with the overlay's "+N", not ahead of it.
        {"big-win", {"1,933", "BIG WIN", "+1,833"}},
        // A level-1 player sees the one open bet and hears when more open.
        {"bet-panel", {"BET", "More bets at level 3", "PLAY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const fs::path data = out / (std::string("texts-") + c.scene + "-data");
        fs::remove_all(data);
        const fs::path texts = out / (std::string("texts-") + c.scene + ".json");
        // Every case writes the same texts.png, which is not looked at; the JSON file has a name
        // for each scene and is what gets read.
        const int status =
            runKeno({"--headless", "--offline", "--seed", "7", "--data-dir", data.string(), "--scene", c.scene,
                     "--start-time", "2027-01-10T18:52:46Z", "--screenshot", (out / "texts.png").string(), "--texts",
                     texts.string(), "--at", "4.5"},
                    out / (std::string("texts-") + c.scene + ".log"));
        ASSERT_EQ(status, 0);
        std::ifstream in(texts);
        std::stringstream text;
        text << in.rdbuf();
        auto json = engine::parseJson(text.str());
        // Text that does not parse, or holds something other than a list, stops the test before
        // the loop goes through it.
        ASSERT_TRUE(json && json->is_array());
        std::vector<std::string> seen;
        for (const auto& item : *json) seen.push_back(item.get<std::string>());
        // In this order, top to bottom (other labels may come between).
        std::size_t at = 0;
        for (const std::string& want : c.expected) {
            // Compares whole labels and starts behind the previous match. If "PAYS FOR 3 PICKS" is
            // found at index 2, the search for "3:" starts at 3, so one label cannot serve two
            // expectations and a "10" standing above "1:" does not count for the one below it.
            auto it = std::find(seen.begin() + static_cast<long>(at), seen.end(), want);
            // Has to stop the test: going on from the end of the list would put the next search's
            // start beyond it.
            ASSERT_NE(it, seen.end()) << "missing or out of order: " << want;
            at = static_cast<std::size_t>(it - seen.begin()) + 1;
        }
    }
}
