/*
 * Breaks the shipped content in one place and checks that the fault is reported with the right
 * file, entry and field. Table cases edit parsed JSON, print it and hand the text to a parse
 * function. Faults that span files, or concern a missing file, go through a ContentCopy folder and
 * GameContent::load. The keno-rtp cases start the program as a child process and check its exit
 * code and output. The real content folder is the base throughout, so changing shipped data, such
 * as the order of goals, can also change the texts expected here.
 */
#include "app/GameContent.h"

#include "engine/Json.h"
#include "engine/Log.h"
#include "locations/LocationContextExtensions.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Set at build time. The tests only read from this folder: edits are made to JSON in memory or to
// files in a ContentCopy.
const std::string kShipped = KENO_CONTENT_DIR;

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    // Truncating leaves nothing of a longer old file behind. The stream is flushed and closed when
    // the function returns, so a reader that opens the file next sees the whole text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Parses the file again on each call, so a case can edit its result without touching the next
// one's. Indexes start at 0 while the messages count entries from 1: l[2] is entry 3, NEANDERTHAL.
Json shippedLocations() {
    return *engine::parseJson(readText(fs::path(kShipped) / GameContent::LOCATIONS_FILE));
}

// The loader's log lines repeat what it returns.
class QuietLog {
public:
    QuietLog() : _previous(engine::Log::setSink([](engine::LogLevel, std::string_view) {})) {}
    // Runs also when an ASSERT leaves the test early, so later tests get the former sink back.
    ~QuietLog() { engine::Log::setSink(std::move(_previous)); }

private:
    engine::Log::Sink _previous;
};

// A copy of the shipped content folder that a test may break.
class ContentCopy {
public:
    // Works only inside a running test, because the folder is named after the current test and the
    // process id. Two copies alive in one test would share that folder and the second would wipe
    // the first, so keep one at a time.
    ContentCopy() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _dir = fs::temp_directory_path() /
               (std::string("keno-content-") + info->name() + "-" + std::to_string(::getpid()));
        // Clears what an earlier run under the same process id may have left; copy_file throws
        // when its target already exists.
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        // Only these JSON files are copied, no art. If load comes to need another file, name it
        // here, or tests that expect a single fault will see a second one.
        for (const char* file :
             {"locations.json", "achievement_rewards.json", "daily_goals.json", "popups.json", "settings.json",
              "minigames.json", "bonus_wheel.json", "iaps.json", "challenges.json"}) {
            fs::copy_file(fs::path(kShipped) / file, _dir / file);
        }
    }
    ~ContentCopy() { fs::remove_all(_dir); }
    const fs::path& dir() const { return _dir; }
    void write(const char* file, const std::string& text) const { writeText(_dir / file, text); }

private:
    fs::path _dir;
};

}  // namespace

// The baseline for the other tests: the unedited folder has to load without an error, or a refusal
// elsewhere could come from a fault that was already there.
TEST(GameContentTest, TheShippedContentLoadsAsDesigned) {
    QuietLog quiet;
    GameContent content;
    std::vector<std::string> errors;
    ASSERT_TRUE(GameContent::load(kShipped, content, errors)) << ::testing::PrintToString(errors);
    EXPECT_TRUE(errors.empty());

    ASSERT_EQ(content.locations.size(), 9u);
    int openAtStart = 0;
    for (std::size_t i = 0; i < content.locations.size(); ++i) {
        const LocationContext& location = content.locations[i];
        SCOPED_TRACE(location.displayName());
        // Location values start at 1 and follow the list order, so index 0 must hold value 1 and
        // index 8 value 9.
        EXPECT_EQ(static_cast<int>(location.location()), static_cast<int>(i) + 1);
        EXPECT_EQ(location.displayName(), LocationContextExtensions::getDisplayName(location.location()));
        EXPECT_EQ(location.achievements().size(), 5u);
        // Unlock level 1 means open from the start. That must be CLASSIC, which has no bonus game;
        // the count after the loop makes sure it is the only such room.
        if (location.unlockLevel() == 1) {
            ++openAtStart;
            EXPECT_EQ(location.location(), Location::CLASSIC);
            EXPECT_FALSE(location.hasMiniGame());
        } else {
            EXPECT_GE(location.unlockLevel(), 2);
            EXPECT_LE(location.unlockLevel(), 25);
            ASSERT_TRUE(location.hasMiniGame());
            // Asked of GameContent because the number differs by game: the cases below show 9 for
            // the FrontierMiniGame and 10 for the SeaOfTreasuresMiniGame.
            EXPECT_EQ(static_cast<int>(location.miniGame().payoutMultiplier().size()),
                      GameContent::requiredMultiplierCount(location.miniGame().miniGame()));
        }
        EXPECT_GT(location.achievementPayout().coins(), 0);
    }
    EXPECT_EQ(openAtStart, 1);
    // One reward for each tier: BRONZE, SILVER, GOLD and DIAMOND.
    EXPECT_EQ(content.achievementRewards.size(), 4u);
    EXPECT_EQ(content.popups.size(), 27u);
    EXPECT_EQ(content.settings.serverUrl(), "http://127.0.0.1:8787");

    // MainGame gets the loaded lists.
    const velmora::system::MainGame::Content scene = content.mainGameContent();
    EXPECT_EQ(scene.locations.size(), 9u);
    EXPECT_EQ(scene.achievementRewards, content.achievementRewards);
}

// Each row applies one edit to freshly parsed locations and expects a refusal. An entry that
// cannot be tied to its own location gives two errors, one for the entry and one for the list:
// renaming NEANDERTHAL to STONE_AGE makes entry 3 unknown and also leaves NEANDERTHAL missing,
// although there are still 9 entries.
TEST(GameContentTest, EachLocationFaultIsNamedByFileEntryAndField) {
    using Edit = std::function<void(Json&)>;
    struct Case {
        const char* what;
        Edit edit;
        // The complete list in the order reported, not a selection.
        std::vector<std::string> errors;
    };
    // The message spells out each accepted sound in this order, so adding or renaming a sound in
    // the game changes this text too.
    const std::string sounds =
        "ACHIEVEMENT, BIG_WIN, CHEST, CLICK, COLLECT_COINS, LEVEL_UP, PLAY, RIGHT, WRONG, TREE_WRONG, "
        "SPACE_EXPLODE, SPACE_FLY, CLASSIC_RIGHT, CLASSIC_WRONG, FRONTIER_GALLOP, REDBALL, WOOSH, POP, "
        "SCROLL";
    // Entries are counted from 1, but positions inside an entry from 0: l[3]["_achievements"][1]
    // is reported as entry 4, _achievements[1]. Values are often picked just past a limit, such as
    // 21 picks where 1..20 is allowed, to pin the limit itself.
    const Case cases[] = {
        {"pick limit as a word",
         [](Json& l) { l[2]["_maxSelects"] = "ten"; },
         {R"(locations.json: entry 3 (NEANDERTHAL): _maxSelects: expected an integer 1..20, got "ten")"}},
        {"pick limit above the board",
         [](Json& l) { l[2]["_maxSelects"] = 21; },
         {"locations.json: entry 3 (NEANDERTHAL): _maxSelects: expected an integer 1..20, got 21"}},
        {"fractional unlock level",
         [](Json& l) { l[3]["_unlockLevel"] = 2.5; },
         {"locations.json: entry 4 (OLD_GROVE): _unlockLevel: expected an integer 1..200, got 2.5"}},
        {"missing unlock level",
         [](Json& l) { l[3].erase("_unlockLevel"); },
         {"locations.json: entry 4 (OLD_GROVE): _unlockLevel: missing"}},
        {"a typo in a key",
         [](Json& l) { l[0]["_maxSelect"] = 8; },
         {"locations.json: entry 1 (SEA_OF_TREASURES): _maxSelect: unknown key (a typo?)"}},
        {"unknown sound",
         [](Json& l) { l[4]["_winSound"] = "BANG"; },
         {"locations.json: entry 5 (OMEGA_CENTAURI): _winSound: expected a sound (" + sounds +
          "), got \"BANG\""}},
        {"sound as a number",
         [](Json& l) { l[4]["_loseSound"] = 8; },
         {"locations.json: entry 5 (OMEGA_CENTAURI): _loseSound: expected a sound (" + sounds + "), got 8"}},
        {"renamed room",
         [](Json& l) { l[2]["_displayName"] = "Stone Age"; },
         {R"(locations.json: entry 3 (NEANDERTHAL): _displayName: expected "Neanderthal" (the fixed name of NEANDERTHAL), got "Stone Age")"}},
        {"wrong prefix",
         [](Json& l) { l[3]["_achievementPrefix"] = "grove"; },
         {R"(locations.json: entry 4 (OLD_GROVE): _achievementPrefix: the counters of OLD_GROVE are kept under "tree", got "grove" (or leave the key out))"}},
        {"two rooms swapped",
         [](Json& l) { std::swap(l[0], l[1]); },
         {R"(locations.json: entry 1 (CLASSIC): _location: expected SEA_OF_TREASURES here (the list is ordered by location value from 1), got "CLASSIC")",
          R"(locations.json: entry 2 (SEA_OF_TREASURES): _location: expected CLASSIC here (the list is ordered by location value from 1), got "SEA_OF_TREASURES")"}},
        {"a room the game does not have",
         [](Json& l) { l[2]["_location"] = "STONE_AGE"; },
         {"locations.json: entry 3 (NEANDERTHAL): _location: expected a location (SEA_OF_TREASURES, CLASSIC, "
          "NEANDERTHAL, OLD_GROVE, OMEGA_CENTAURI, THE_LOST_CITY, HRODIJORD, FRONTIER, CARAVAN), got "
          "\"STONE_AGE\"",
          "locations.json: 9 entries; the lobby needs one for each location from SEA_OF_TREASURES to "
          "CARAVAN, in "
          "that order (missing: NEANDERTHAL)"}},
        {"a room twice",
         [](Json& l) { l[8]["_location"] = "FRONTIER"; },
         {"locations.json: entry 9 (FRONTIER): _location: FRONTIER is already entry 8",
          "locations.json: 9 entries; the lobby needs one for each location from SEA_OF_TREASURES to "
          "CARAVAN, in "
          "that order (missing: CARAVAN)"}},
        {"the last room left out",
         [](Json& l) { l.erase(8); },
         {"locations.json: 8 entries; the lobby needs one for each location from SEA_OF_TREASURES to "
          "CARAVAN, in "
          "that order (missing: CARAVAN)"}},
        {"nothing open for a new player",
         [](Json& l) { l[1]["_unlockLevel"] = 3; },
         {"locations.json: no location has _unlockLevel 1; a new player would have nowhere to play"}},
        {"four achievements",
         [](Json& l) { l[4]["_achievements"].erase(4); },
         {"locations.json: entry 5 (OMEGA_CENTAURI): _achievements: expected five achievements (one per "
          "badge-sheet column), got 4"}},
        {"thresholds out of order",
         [](Json& l) {
             // Four values of at least 1, but the second falls from 10 to 5, so only the ascending
             // order is broken.
             l[3]["_achievements"][0]["_requirement"] = {10, 5, 20, 30};
         },
         {"locations.json: entry 4 (OLD_GROVE): _achievements[0]._requirement: expected four ascending whole "
          "thresholds of at least 1 (BRONZE, SILVER, GOLD, DIAMOND), got [10,5,20,30]"}},
        {"three thresholds",
         [](Json& l) {
             // Ascending this time, but with three values for four tiers, so only the count is
             // wrong.
             l[3]["_achievements"][0]["_requirement"] = {10, 50, 100};
         },
         {"locations.json: entry 4 (OLD_GROVE): _achievements[0]._requirement: expected four ascending whole "
          "thresholds of at least 1 (BRONZE, SILVER, GOLD, DIAMOND), got [10,50,100]"}},
        {"a counter the room never counts",
         [](Json& l) { l[3]["_achievements"][1]["_trait"] = "tree_red"; },
         {R"(locations.json: entry 4 (OLD_GROVE): _achievements[1]._trait: "tree_red" is not counted in Old Grove; use one of tree_spins, tree_big_win, tree_streak, tree_grow, tree_full_growth)"}},
        {"one counter for two achievements",
         [](Json& l) { l[3]["_achievements"][2]["_trait"] = l[3]["_achievements"][0]["_trait"]; },
         {R"(locations.json: entry 4 (OLD_GROVE): _achievements[2]._trait: "tree_spins" is already another achievement's counter in this location)"}},
        {"unnamed achievement",
         [](Json& l) { l[3]["_achievements"][2]["_name"] = ""; },
         {R"(locations.json: entry 4 (OLD_GROVE): _achievements[2]._name: expected a non-empty text, got "")"}},
        {"a short multiplier list",
         [](Json& l) { l[7]["_miniGame"]["_payoutMultiplier"].erase(8); },
         {"locations.json: entry 8 (FRONTIER): _miniGame._payoutMultiplier: the FrontierMiniGame reads 9 "
          "multipliers, got 8"}},
        {"a negative multiplier",
         [](Json& l) { l[7]["_miniGame"]["_payoutMultiplier"][2] = -1; },
         {"locations.json: entry 8 (FRONTIER): _miniGame._payoutMultiplier[2]: expected a multiplier of the "
          "bet "
          "0..100000, got -1"}},
        {"another room's bonus game",
         [](Json& l) { l[7]["_miniGame"]["_miniGame"] = "Frontier"; },
         {R"(locations.json: entry 8 (FRONTIER): _miniGame._miniGame: the bonus game of Frontier is "FrontierMiniGame", got "Frontier")"}},
        {"a bonus game in the classic room",
         [](Json& l) { l[1]["_miniGame"] = l[7]["_miniGame"]; },
         {"locations.json: entry 2 (CLASSIC): _miniGame: Classic has no bonus game (red balls double the "
          "payout "
          "there); remove the key"}},
        {"a themed room without its bonus game",
         [](Json& l) { l[4].erase("_miniGame"); },
         {"locations.json: entry 5 (OMEGA_CENTAURI): _miniGame: missing"}},
        {"colour by name",
         [](Json& l) { l[5]["_backgroundColor"] = "red"; },
         {R"(locations.json: entry 6 (THE_LOST_CITY): _backgroundColor: "red" is not a colour (#rrggbb or #rrggbbaa))"}},
        {"an empty chest",
         [](Json& l) {
             // Each inner pair starts with a string, so the braces build a JSON object and not an
             // array. Both amounts have to be 0 for this fault; the message accepts coins or
             // powerups alone.
             l[6]["_achievementPayout"] = {{"_coins", 0}, {"_powerups", 0}};
         },
         {"locations.json: entry 7 (HRODIJORD): _achievementPayout: the chest pays nothing; give it coins, "
          "powerups or both"}},
        {"art outside the content folder",
         [](Json& l) { l[0]["_icon"] = "art/../../secrets.svg"; },
         {R"(locations.json: entry 1 (SEA_OF_TREASURES): _icon: expected a path under art/ (like "art/locations/classic/icon.svg"), got "art/../../secrets.svg")"}},
        {"a picture that is not SVG",
         [](Json& l) { l[0]["_background"] = "art/sea.png"; },
         {R"(locations.json: entry 1 (SEA_OF_TREASURES): _background: expected an .svg picture, got "art/sea.png")"}},
        {"rising sounds without clips",
         [](Json& l) { l[0]["_locationSounds"]["_ballSounds"] = Json::array(); },
         {"locations.json: entry 1 (SEA_OF_TREASURES): _locationSounds._ballSounds: the table plays these on "
          "every "
          "match (_usesIncrementalSounds); name at least one clip"}},
        {"the player's DEFAULT as the room's style",
         [](Json& l) { l[0]["_defaultAnimStyle"] = "DEFAULT"; },
         {R"(locations.json: entry 1 (SEA_OF_TREASURES): _defaultAnimStyle: DEFAULT means "the location's own style"; name the style)"}},
        {"a flag as text",
         [](Json& l) { l[0]["_usesIncrementalSounds"] = "yes"; },
         {R"(locations.json: entry 1 (SEA_OF_TREASURES): _usesIncrementalSounds: expected true or false, got "yes")"}},
        {"an entry that is not an object",
         [](Json& l) { l[8] = "Caravan"; },
         {R"(locations.json: entry 9 (CARAVAN): expected an object, got "Caravan")",
          "locations.json: 9 entries; the lobby needs one for each location from SEA_OF_TREASURES to "
          "CARAVAN, in "
          "that order (missing: CARAVAN)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json locations = shippedLocations();
        c.edit(locations);
        std::vector<LocationContext> out;
        std::vector<std::string> errors;
        // Printing the edited tree and parsing it again sends the case through the same text input
        // a file would give, without touching the disk.
        EXPECT_FALSE(GameContent::parseLocations(engine::dumpJson(locations), out, errors));
        // Compares whole lists, so a fault that sets off an extra message fails just like one that
        // is not reported.
        EXPECT_EQ(errors, c.errors);
    }
}

// Faults of the whole file. A wrong top-level type gives one error and no complaints about
// entries, while an empty array has the right type, gets as far as the count and is told all nine
// missing locations.
TEST(GameContentTest, AFileThatIsNotAListOfLocations) {
    for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
             {R"({"_location": "CLASSIC"})", "locations.json: expected an array of locations, got an object"},
             {"[]",
              "locations.json: 0 entries; the lobby needs one for each location from SEA_OF_TREASURES to "
              "CARAVAN, in that order (missing: SEA_OF_TREASURES, CLASSIC, NEANDERTHAL, OLD_GROVE, "
              "OMEGA_CENTAURI, THE_LOST_CITY, HRODIJORD, FRONTIER, CARAVAN)"}}) {
        std::vector<LocationContext> out;
        std::vector<std::string> errors;
        EXPECT_FALSE(GameContent::parseLocations(text, out, errors));
        EXPECT_EQ(errors, std::vector<std::string>{error});
    }
    std::vector<LocationContext> out;
    std::vector<std::string> errors;
    EXPECT_FALSE(GameContent::parseLocations("[{", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    // Only the start is compared; what follows the bracket is left open, so a change in the
    // parser's wording does not break the test.
    EXPECT_EQ(errors[0].rfind("locations.json: is not valid JSON (", 0), 0u) << errors[0];
}

TEST(GameContentTest, AchievementRewardsAreFourAscendingAmounts) {
    // The common front of the messages; each bad row adds the value it supplied, printed as
    // compact JSON.
    const std::string shape =
        "achievement_rewards.json: _achievementRewards: expected four ascending whole coin amounts of at "
        "least 1 "
        "(BRONZE, SILVER, GOLD, DIAMOND), got ";
    // An empty error list marks a row that must be accepted. [10,50,25,100] fails because 25
    // follows 50, and [0,25,50,100] because the first amount is below 1, though it does ascend.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"({"_achievementRewards": [10, 25, 50, 100]})", {}},
        {R"({"_achievementRewards": [10, 25, 50]})", {shape + "[10,25,50]"}},
        {R"({"_achievementRewards": [10, 50, 25, 100]})", {shape + "[10,50,25,100]"}},
        {R"({"_achievementRewards": [0, 25, 50, 100]})", {shape + "[0,25,50,100]"}},
        {R"({"_achievementRewards": "lots"})", {shape + "\"lots\""}},
        {R"({})", {"achievement_rewards.json: _achievementRewards: missing"}},
        {R"({"_achievementRewards": [10, 25, 50, 100], "_bonus": 5})",
         {"achievement_rewards.json: _bonus: unknown key (a typo?)"}},
        {R"([10, 25, 50, 100])",
         {"achievement_rewards.json: expected an object with \"_achievementRewards\", got an array"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::vector<int> rewards;
        std::vector<std::string> errors;
        // Whether errors are expected also gives the expected return value, so true together with
        // a message, or false without one, fails.
        EXPECT_EQ(GameContent::parseAchievementRewards(text, rewards, errors), expected.empty());
        EXPECT_EQ(errors, expected);
        if (expected.empty()) {
            EXPECT_EQ(rewards, (std::vector<int>{10, 25, 50, 100}));
        }
    }
}

// Breaks three files at once, each in another way: a wrong top-level type, a bad value and a
// missing file. load has to go on after the first bad file for all three to show up.
TEST(GameContentTest, LoadNamesTheFileOfEveryFault) {
    QuietLog quiet;
    ContentCopy copy;
    copy.write("popups.json", "[]");
    copy.write("settings.json", R"({"serverUrl": 8787})");
    fs::remove(copy.dir() / "achievement_rewards.json");

    GameContent content;
    std::vector<std::string> errors;
    EXPECT_FALSE(GameContent::load(copy.dir().string(), content, errors));
    std::set<std::string> files;
    // The text before the first colon is the file name. A set is used because one file may report
    // several faults.
    for (const std::string& line : errors) files.insert(line.substr(0, line.find(':')));
    EXPECT_EQ(files, (std::set<std::string>{"achievement_rewards.json", "popups.json", "settings.json"}));
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "achievement_rewards.json: cannot be read at " +
                            (copy.dir() / "achievement_rewards.json").string()),
              errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "settings.json: serverUrl: expected a string, got number 8787"),
              errors.end())
        << ::testing::PrintToString(errors);

    // The same file now fails by being absent instead of by its value. The other two faults are
    // still in the folder, so the check looks for this line among the errors and does not compare
    // the whole list.
    fs::remove(copy.dir() / "settings.json");
    errors.clear();
    EXPECT_FALSE(GameContent::load(copy.dir().string(), content, errors));
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "settings.json: cannot be read at " + (copy.dir() / "settings.json").string()),
              errors.end());
}

namespace {

// keno-rtp sits next to the test programs' folder in the same build tree.
fs::path kenoRtp() {
    // The link names the running test program, which works on Linux only. For build/tests/prog the
    // first parent_path gives build/tests and the second build, so the result is
    // build/apps/keno-rtp.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "apps" / "keno-rtp";
}

// Runs keno-rtp through the shell and returns its exit code, or -1 when it could not be started or
// did not end by exiting. Arguments with spaces must arrive already quoted, as in 'Old Grove'.
// `output` is replaced, not appended to, and stays untouched when popen fails.
int run(const std::string& arguments, std::string* output = nullptr) {
    // Joins stderr to stdout so a message is found on either. The --json tests parse this joined
    // text, so in those runs a line on stderr would break the parse.
    const std::string command = kenoRtp().string() + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    // The pipe is read to its end before pclose, so a child with much output is neither stuck on a
    // full pipe nor cut short.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    const int status = ::pclose(pipe);
    if (output != nullptr) *output = text;
    // pclose gives a wait status, not the exit code itself, so the code has to be unpacked before
    // it can be compared with 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(KenoRtpCheckTest, AWheelWhoseWeightsAreAllZeroIsRefusedNamingTheFileAndTheKey) {
    // Without the program the shell would answer with its own code 127 and the test would fail for
    // the wrong reason, so a build without keno-rtp skips it.
    if (!fs::exists(kenoRtp())) GTEST_SKIP() << "keno-rtp is not built at " << kenoRtp();
    ContentCopy copy;
    std::optional<Json> wheel = engine::parseJson(readText(fs::path(kShipped) / "bonus_wheel.json"));
    ASSERT_TRUE(wheel);
    // Taken by reference, so the weights change inside the parsed file. The number of slices stays
    // as shipped, which leaves the zeros as the only fault.
    for (Json& weight : (*wheel)["_sliceWeights"]) weight = 0;
    copy.write("bonus_wheel.json", engine::dumpJson(*wheel, 2));
    std::string output;
    EXPECT_EQ(run("check --content-dir '" + copy.dir().string() + "'", &output), 1);
    EXPECT_NE(output.find("bonus_wheel.json: _sliceWeights: every weight is 0"), std::string::npos) << output;
}

// The codes told apart here: 0 for content without faults, 1 for content with faults, and 2 for a
// request the program cannot carry out, such as an unknown option, an unknown location or too many
// picks.
TEST(KenoRtpCheckTest, ExitCodesForDesigners) {
    if (!fs::exists(kenoRtp())) GTEST_SKIP() << "keno-rtp is not built at " << kenoRtp();
    std::string output;
    EXPECT_EQ(run("check --content-dir '" + kShipped + "'", &output), 0) << output;
    // Nine locations with five achievements each give the 45.
    EXPECT_NE(output.find(": ok (9 locations, 45 achievements"), std::string::npos) << output;

    ContentCopy copy;
    Json locations = shippedLocations();
    locations[2]["_maxSelects"] = "ten";
    copy.write("locations.json", engine::dumpJson(locations, 2));
    EXPECT_EQ(run("check --content-dir '" + copy.dir().string() + "'", &output), 1);
    EXPECT_NE(
        output.find(
            R"(locations.json: entry 3 (NEANDERTHAL): _maxSelects: expected an integer 1..20, got "ten")"),
        std::string::npos)
        << output;
    // One edit must count as one problem, so the summary line is checked as well as the message.
    EXPECT_NE(output.find("1 problem in"), std::string::npos) << output;

    EXPECT_EQ(run("check --content-dirr x"), 2);
    EXPECT_EQ(run("rounds --picks 5 --rounds 3 --seed 1 --location 'Stone Age'"), 2);
    // The content is the shipped one and the location exists; only the 12 picks are wrong, as
    // Classic stops at 10. That makes it a bad request, code 2, and not a content fault.
    EXPECT_EQ(
        run("rounds --picks 12 --rounds 3 --seed 1 --location 'Classic' --content-dir '" + kShipped + "'",
            &output),
        2);
    EXPECT_NE(output.find("Classic allows at most 10 picks"), std::string::npos) << output;
    // The fault sits in NEANDERTHAL while the rounds ask for Old Grove. The run still ends with 1,
    // so a fault in a room that is not being played is enough to stop it.
    EXPECT_EQ(run("rounds --picks 5 --rounds 3 --seed 1 --location 'Old Grove' --content-dir '" +
                  copy.dir().string() + "'"),
              1);
}

// The fixed seed makes the 40 rounds repeatable, so asking for at least one bonus game does not
// depend on luck from run to run.
TEST(KenoRtpCheckTest, RoundsInALocationFromTheContent) {
    if (!fs::exists(kenoRtp())) GTEST_SKIP() << "keno-rtp is not built at " << kenoRtp();
    std::string output;
    ASSERT_EQ(
        run("rounds --picks 8 --rounds 40 --seed 3 --powerup --json --location 'Old Grove' --content-dir '" +
                kShipped + "'",
            &output),
        0)
        << output;
    std::optional<Json> result = engine::parseJson(output);
    ASSERT_TRUE(result.has_value()) << output;
    EXPECT_EQ((*result)["location"], "Old Grove");
    EXPECT_EQ((*result)["rounds"], 40);
    // With a powerup running red balls are common, and in Old Grove every one starts the bonus game.
    EXPECT_GT((*result)["bonusGames"].get<int>(), 0);
    // Red-ball rounds belong to the classic room, where a red ball doubles the payout instead of
    // starting a bonus game.
    EXPECT_EQ((*result)["redBallRounds"], 0);
}

TEST(KenoRtpOddsTest, ExactListsTheClassicRoomWithItsRedBalls) {
    if (!fs::exists(kenoRtp())) GTEST_SKIP() << "keno-rtp is not built at " << kenoRtp();
    std::string output;
    ASSERT_EQ(run("exact --json", &output), 0) << output;
    std::optional<Json> rows = engine::parseJson(output);
    // One row for each pick count from 1 to 20, so index 7 below is 8 picks. The order of the
    // tests matters: has_value comes first, so an empty result is not dereferenced.
    ASSERT_TRUE(rows.has_value() && rows->is_array() && rows->size() == 20u) << output;
    for (const Json& row : *rows) {
        SCOPED_TRACE(row.dump());
        // Red balls only ever add, and a powerup's odds add more.
        EXPECT_GT(row["classicRtp"].get<double>(), row["rtp"].get<double>());
        EXPECT_GT(row["powerupRtp"].get<double>(), row["classicRtp"].get<double>());
        // Equality is allowed here but not for the returns: doubling a payout raises the return
        // without making more rounds win.
        EXPECT_GE(row["classicHit"].get<double>(), row["hit"].get<double>());
    }
    // 8 picks at bet 10: the base return plus red balls at 1 % a ball (see the payout tests).
    EXPECT_NEAR((*rows)[7]["rtp"].get<double>(), 78.0486, 1e-3);
    // Red balls add 82.0773 - 78.0486 = 4.0287 to the base figure. The tolerance of 0.001 covers
    // the rounding to four decimals and little else.
    EXPECT_NEAR((*rows)[7]["classicRtp"].get<double>(), 82.0773, 1e-3);
}

// Goes through load on a whole folder because some goal faults show only when two files are read
// together, such as an id in locations.json that daily_goals.json already uses.
TEST(GameContentTest, DailyGoalFaultsNameFileEntryAndField) {
    QuietLog quiet;
    const Json goals = *engine::parseJson(readText(fs::path(kShipped) / GameContent::DAILY_GOALS_FILE));
    // Finds a goal by its id, so an edit does not depend on the position of the goal. When the id
    // is gone it records a failure and returns the first goal only because a reference has to be
    // returned; an empty list is not handled.
    auto findGoal = [](Json& list, const std::string& id) -> Json& {
        for (Json& goal : list) {
            if (goal["_uniqueID"] == id) return goal;
        }
        ADD_FAILURE() << id;
        return list[0];
    };
    // Here `expected` is a part of the message, not all of it. Top-level goals are counted from 0,
    // so spin_10 is entry 0, while locations are counted from 1, so l[1] is entry 2. The numbers
    // follow the shipped order and change when goals are moved.
    struct Case {
        const char* name;
        std::function<void(Json& goals, Json& locations)> breakIt;
        std::string expected;
    } cases[] = {
        {"unknown trait", [&](Json& g, Json&) { findGoal(g["_dailyGoals"], "spin_10")["_trait"] = "spinn"; },
         R"(daily_goals.json: entry 0 (spin_10): _trait: "spinn" is not a trait the game reports)"},
        {"target below 1", [&](Json& g, Json&) { findGoal(g["_dailyGoals"], "spin_20")["_progressToComplete"] = 0; },
         "daily_goals.json: entry 1 (spin_20): _progressToComplete: expected an integer of at least 1, got 0"},
        {"{y} outside win",
         [&](Json& g, Json&) { findGoal(g["_dailyGoals"], "match_15")["_description"] = "Match {x} for {y}"; },
         "daily_goals.json: entry 9 (match_15): _description: {y} is the least payout"},
        {"runtime field", [&](Json& g, Json&) { findGoal(g["_dailyGoals"], "spin_10")["_currentProgress"] = 4; },
         "daily_goals.json: entry 0 (spin_10): _currentProgress: is the day's state"},
        {"art outside art/", [&](Json& g, Json&) { findGoal(g["_dailyGoals"], "spin_10")["_iconSprite"] = "../x.svg"; },
         "daily_goals.json: entry 0 (spin_10): _iconSprite: expected a path under art/"},
        {"duplicate id across files",
         [&](Json&, Json& l) { l[1]["_dailyGoals"][0]["_uniqueID"] = "spin_10"; },
         "locations.json: entry 2 (CLASSIC): _dailyGoals[0] (spin_10): _uniqueID: \"spin_10\" is also daily_goals.json"},
        {"location goal bound elsewhere",
         [&](Json&, Json& l) { l[1]["_dailyGoals"][0]["_location"] = "FRONTIER"; },
         "locations.json: entry 2 (CLASSIC): _dailyGoals[0] (classic_red_ball)._location: FRONTIER in the list of "
         "CLASSIC"},
        {"slot no new player can be given",
         [&](Json& g, Json&) {
             // Ties each GENERAL_1 goal to FRONTIER, a room a level-1 player has not unlocked. All
             // of them must be changed, since a single one left free would still fill the slot.
             for (Json& goal : g["_dailyGoals"]) {
                 if (goal["_objectiveIndex"] == "GENERAL_1") goal["_location"] = "FRONTIER";
             }
         },
         "daily_goals.json: _dailyGoals: _objectiveIndex: no goal for slot GENERAL_1 that a level-1 player can be "
         "given"},
        {"bet slot without bet_1000",
         [&](Json& g, Json&) { findGoal(g["_dailyGoals"], "bet_1000_10")["_trait"] = "bet_max"; },
         R"(_trait: slot GENERAL_10 has a "bet_100" goal but no "bet_1000" one)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each case starts from shipped files and its folder is removed
        // before the next case takes the same name.
        ContentCopy copy;
        Json g = goals;
        Json l = shippedLocations();
        c.breakIt(g, l);
        // Both files are written in each case, as the edit may have touched either; the one left
        // alone keeps its shipped values.
        copy.write(GameContent::DAILY_GOALS_FILE, engine::dumpJson(g, 2));
        copy.write(GameContent::LOCATIONS_FILE, engine::dumpJson(l, 2));
        GameContent content;
        std::vector<std::string> errors;
        EXPECT_FALSE(GameContent::load(copy.dir().string(), content, errors));
        // One edit must give one error and no follow-on. This has to be an ASSERT because the next
        // line reads errors[0].
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0] + " / " + errors.back());
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
}

// The bonus-game file has its own parser, so these cases need no folder. Messages name the game
// where the location messages name an entry.
TEST(GameContentTest, EachBonusGameContentFaultIsNamedByFileGameAndField) {
    using Edit = std::function<void(Json&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::vector<std::string> errors;
    };
    // fishRounds holds the highest index shown, not a count: 3 means fish 0 to 3, four in all, so
    // a round total of 5 cannot be reached. In planetRounds [0,1,3] each value is valid, but no
    // planet belongs to round 2. The misspelt game gives two errors, since its key is unknown and
    // the real name is then missing.
    const Case cases[] = {
        {"a round needing more picks than fish shown",
         [](Json& g) { g["SeaOfTreasuresMiniGame"]["roundTotals"][2] = 5; g["SeaOfTreasuresMiniGame"]["fishRounds"][2] = 3; },
         {"minigames.json: SeaOfTreasuresMiniGame: roundTotals[2]: 5 picks, 4 fish shown"}},
        {"more fish than pictures",
         [](Json& g) { g["SeaOfTreasuresMiniGame"]["fishRounds"][3] = 12; },
         {"minigames.json: SeaOfTreasuresMiniGame: fishRounds[3]: expected the highest fish index shown, 0..11, got 12"}},
        {"unequal round lists",
         [](Json& g) { g["SeaOfTreasuresMiniGame"]["_fishOdds"].erase(3); },
         {"minigames.json: SeaOfTreasuresMiniGame: roundTotals: fishRounds, roundTotals and _fishOdds need one entry "
          "per round, got 4, 4 and 3"}},
        {"odds outside 0..1",
         [](Json& g) { g["SeaOfTreasuresMiniGame"]["_fishOdds"][1] = 1.5; },
         {"minigames.json: SeaOfTreasuresMiniGame: _fishOdds[1]: expected a chance 0..1, got 1.5"}},
        {"a planet round outside 0..3",
         [](Json& g) { g["OmegaCentauriMiniGame"]["planetRounds"][0] = 4; },
         {"minigames.json: OmegaCentauriMiniGame: planetRounds[0]: expected a round 0..3, got 4"}},
        {"a round without planets",
         [](Json& g) { g["OmegaCentauriMiniGame"]["planetRounds"] = Json::array({0, 1, 3}); },
         {"minigames.json: OmegaCentauriMiniGame: planetRounds: round 2 has no planet; the game could not go on"}},
        {"fewer lamps than successes",
         [](Json& g) { g["TheLostCityMiniGame"]["lamps"] = 4; },
         {"minigames.json: TheLostCityMiniGame: lamps: expected 5..12 (one lamp per success, five), got 4"}},
        {"the caravan without a rock to reveal",
         [](Json& g) { g["CaravanMiniGame"]["rocks"] = 4; },
         {"minigames.json: CaravanMiniGame: rocks: expected 5..12 (one rock per success, four, and one to reveal at "
          "the end), got 4"}},
        {"a wheel without six angles",
         [](Json& g) { g["OldGroveMiniGame"]["wheelRotations"].erase(5); },
         {"minigames.json: OldGroveMiniGame: wheelRotations: expected six angles (rolls 1..6), got 5"}},
        {"a pony twice",
         [](Json& g) { g["FrontierMiniGame"]["_ponies"][5] = "cashew"; },
         {R"(minigames.json: FrontierMiniGame: _ponies[5]: expected a name not used before, got "cashew")"}},
        {"a missing game and a typo",
         [](Json& g) { g.erase("NeanderthalMiniGame"); g["NeanderthalMinigame"] = Json::object({{"eggs", 8}}); },
         {"minigames.json: NeanderthalMinigame: not a bonus game (a typo?)",
          "minigames.json: NeanderthalMiniGame: missing"}},
    };
    const Json shipped = *engine::parseJson(readText(fs::path(kShipped) / MiniGamesContext::FILE_NAME));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case; editing the shared tree would carry one fault into the next.
        Json games = shipped;
        c.edit(games);
        MiniGamesContext out;
        std::vector<std::string> errors;
        EXPECT_FALSE(MiniGamesContext::parse(engine::dumpJson(games), out, errors));
        EXPECT_EQ(errors, c.errors);
    }
    MiniGamesContext out;
    std::vector<std::string> errors;
    // The unedited file has to pass, which shows that the refusals above come from the edits.
    EXPECT_TRUE(MiniGamesContext::parse(engine::dumpJson(shipped), out, errors)) << ::testing::PrintToString(errors);
    // The same ten that the Sea of Treasures location must supply as multipliers; the two files
    // have to agree on it.
    EXPECT_EQ(out.fishPaidPicks(), 10);
}

// Covers rules that depend on which bonus game a room has: the asset path must build that game,
// the list length follows its rounds, and a falling list is refused where a later win replaces the
// earlier one.
TEST(GameContentTest, ABonusGameIsCheckedAgainstItsKindAndRules) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        std::string error;
    };
    // In [2,4,3,25] the step from 4 to 3 is named by the index of the lower value, 2. A player who
    // got one step further would end with 3 instead of 4; the 25 after it does not make up for
    // that.
    const Case cases[] = {
        {"a path that builds another game",
         [](Json& l) { l[3]["_miniGame"]["_assetPath"] = "Prefabs/MiniGames/CaravanMiniGame"; },
         R"(locations.json: entry 4 (OLD_GROVE): _miniGame._assetPath: "Prefabs/MiniGames/CaravanMiniGame" builds no OldGroveMiniGame (the game is at "Prefabs/MiniGames/OldGroveMiniGame"))"},
        {"a path that builds nothing",
         [](Json& l) { l[3]["_miniGame"]["_assetPath"] = "Prefabs/Grove"; },
         R"(locations.json: entry 4 (OLD_GROVE): _miniGame._assetPath: "Prefabs/Grove" builds no OldGroveMiniGame (the game is at "Prefabs/MiniGames/OldGroveMiniGame"))"},
        {"a falling list where winnings are replaced",
         [](Json& l) { l[8]["_miniGame"]["_payoutMultiplier"] = Json::array({2, 4, 3, 25}); },
         "locations.json: entry 9 (CARAVAN): _miniGame._payoutMultiplier[2]: falls from 4 to 3; the CaravanMiniGame "
         "replaces its winnings, so getting further would pay less"},
        {"the fish list follows its rounds",
         [](Json& l) { l[0]["_miniGame"]["_payoutMultiplier"].erase(9); },
         "locations.json: entry 1 (SEA_OF_TREASURES): _miniGame._payoutMultiplier: the SeaOfTreasuresMiniGame reads "
         "10 multipliers, got 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json locations = shippedLocations();
        c.edit(locations);
        std::vector<LocationContext> out;
        std::vector<std::string> errors;
        EXPECT_FALSE(GameContent::parseLocations(engine::dumpJson(locations), out, errors));
        // One expected error per case, compared in full, so the path faults must not also be
        // reported under another field.
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
    // A fish pick falling is fine: its catches add up.
    Json locations = shippedLocations();
    // Falls from 5 to 1 at index 1, the kind of drop refused for the CaravanMiniGame above. The
    // list keeps its ten entries, so the fall is the only thing being tried.
    locations[0]["_miniGame"]["_payoutMultiplier"] = Json::array({5, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    std::vector<LocationContext> out;
    std::vector<std::string> errors;
    EXPECT_TRUE(GameContent::parseLocations(engine::dumpJson(locations), out, errors)) << ::testing::PrintToString(errors);
}
