/*
 * Checks how the popup settings file is read, and what the popup manager does when that file
 * cannot be used. The loader is first called directly, with the shipped file and with texts made
 * by damaging a valid one. Later tests point the content directory at a temporary folder and
 * create a manager, which reads the file as it is instantiated. A refused file yields no popups
 * from the loader, while the manager still ends up with a full default list. Throughout, an
 * entry's position in the list must equal its popup identifier.
 */
#include "ui/PopupTestSupport.h"

#include "app/ContentDirectory.h"
#include "ui/PopupContextLoader.h"
#include "ui/PopupId.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using velmora::system::kPopupIdCount;
using velmora::system::PopupContext;
using velmora::system::PopupContextLoader;
using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

// A valid file with one entry changed by `edit`.
std::string fileWith(const std::function<void(engine::Json&)>& edit) {
    // Starting from the defaults means the edit is the only difference, so an error in the result
    // can be traced to it.
    engine::Json entries = engine::Json::array();
    for (const PopupContext& c : PopupContextLoader::defaults()) entries.push_back(engine::toJson(c));
    edit(entries);
    return engine::dumpJson(entries, 2);
}

bool anyContains(const std::vector<std::string>& lines, const std::string& fragment) {
    for (const auto& l : lines) {
        if (l.find(fragment) != std::string::npos) return true;
    }
    return false;
}

// The shipped file has to agree with the built-in defaults on order and paths, since the manager
// swaps one for the other when the file is refused.
TEST(PopupContextLoader, ShippedFileListsEveryPopupInOrder) {
    const auto result = PopupContextLoader::loadFile(ContentDirectory::file("popups.json"));
    ASSERT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors.front());
    ASSERT_EQ(result.popups.size(), static_cast<std::size_t>(kPopupIdCount));
    // The list is indexed by identifier elsewhere, so each entry must sit at its own number.
    for (int id = 0; id < kPopupIdCount; ++id) {
        EXPECT_EQ(result.popups[id].popupId(), id);
        EXPECT_EQ(result.popups[id].filePath(), PopupContextLoader::defaultFilePath(id));
    }
    EXPECT_EQ(result.popups[5].filePath(), "Prefabs/Popups/ErrorPopup");
    // The error box may come up over another popup, so opening it must not close the rest.
    EXPECT_FALSE(result.popups[static_cast<int>(PopupId::ERROR)].closeAllOnOpen());
}

TEST(PopupContextLoader, MissingOptionalFieldsKeepTheirDefaults) {
    engine::Json entries = engine::Json::array();
    for (int id = 0; id < kPopupIdCount; ++id) {
        // Only the path and the identifier are given, the two fields whose absence is an error.
        entries.push_back({{"_filePath", "Prefabs/X" + std::to_string(id)}, {"_popupId", id}});
    }
    // Entry 3 overrides two fields, to show that given values are taken while entry 0 keeps the
    // defaults.
    entries[3]["_ignoreCloseAll"] = true;
    entries[3]["_groupDelaySeconds"] = 0.1;
    const auto result = PopupContextLoader::parse(engine::dumpJson(entries));
    ASSERT_TRUE(result.ok);
    const PopupContext& plain = result.popups[0];
    EXPECT_EQ(plain.minSystemMemory(), 1024);
    EXPECT_FLOAT_EQ(plain.groupDelaySeconds(), 0.25f);
    EXPECT_TRUE(plain.closeAllOnOpen());
    EXPECT_FALSE(plain.destroyOnClose());
    EXPECT_FALSE(plain.setActiveOnActivate());
    EXPECT_TRUE(result.popups[3].ignoreCloseAll());
    EXPECT_FLOAT_EQ(result.popups[3].groupDelaySeconds(), 0.1f);
}

// Each case carries one fault and a fragment the errors must contain. Swapping entries 8 and 9
// puts identifier 9 at position 8, hence "is 9, expected 8". Erasing entry 26 leaves positions 0
// to 25, so the last popup is reported missing.
TEST(PopupContextLoader, FaultsAreRefusedNamingFileEntryAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"not JSON", "[{", "popups.json: not valid JSON"},
        {"not an array", "{\"popups\": []}",
         "popups.json: expected an array of 27 popup entries, got an object"},
        {"wrong type", fileWith([](engine::Json& e) { e[7]["_destroyOnClose"] = "yes"; }),
         "popups.json: entry 7 (LEVEL_UP): _destroyOnClose: expected true or false"},
        {"fraction in an int", fileWith([](engine::Json& e) { e[2]["_minSystemMemory"] = 1.5; }),
         "entry 2 (BROADCAST): _minSystemMemory:"},
        {"negative memory", fileWith([](engine::Json& e) { e[2]["_minSystemMemory"] = -1; }),
         "entry 2 (BROADCAST): _minSystemMemory: must not be negative"},
        {"negative delay", fileWith([](engine::Json& e) { e[4]["_groupDelaySeconds"] = -0.5; }),
         "entry 4 (DAILY_GOALS): _groupDelaySeconds: must not be negative"},
        {"no path", fileWith([](engine::Json& e) { e[5].erase("_filePath"); }),
         "entry 5 (ERROR): _filePath: missing"},
        {"empty path", fileWith([](engine::Json& e) { e[5]["_filePath"] = ""; }),
         "entry 5 (ERROR): _filePath: must not be empty"},
        {"no id", fileWith([](engine::Json& e) { e[6].erase("_popupId"); }),
         "entry 6 (HOW_TO_PLAY): _popupId: missing"},
        {"out of order", fileWith([](engine::Json& e) { std::swap(e[8], e[9]); }),
         "entry 8 (MESSAGE_NOTIF): _popupId: is 9, expected 8"},
        {"typo", fileWith([](engine::Json& e) { e[10]["_destroyOnclose"] = true; }),
         "entry 10 (OUT_OF_CURRENCY): unknown field \"_destroyOnclose\""},
        {"not an object", fileWith([](engine::Json& e) { e[11] = "PiggyPopup"; }),
         "entry 11 (PIGGY): expected an object, got a string"},
        {"entry missing", fileWith([](engine::Json& e) { e.erase(26); }),
         "entry 26 (TIMED_CHALLENGE_BADGES): missing"},
        {"extra entry", fileWith([](engine::Json& e) { e.push_back(e[0]); }),
         "entry 27: no popup has identifier 27"},
    };
    for (const Case& c : cases) {
        const auto result = PopupContextLoader::parse(c.text, "popups.json");
        EXPECT_FALSE(result.ok) << c.what;
        // One fault refuses the whole file; the valid entries are not handed out as a partial
        // list.
        EXPECT_TRUE(result.popups.empty()) << c.what;
        // All the errors are searched, since a single edit may be reported along with others.
        EXPECT_TRUE(anyContains(result.errors, c.expected))
            << c.what << ": " << (result.errors.empty() ? "no error" : result.errors.front());
    }
}

TEST(PopupContextLoader, ManagerFallsBackToDefaultsWhenTheFileIsRefused) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("popups-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the text is on disk before a manager reads it.
        std::ofstream out(dir / "popups.json");
        // Entry 5 gets a valid new path and entry 7 a number where a boolean belongs. The fault in
        // entry 7 must also discard the good change in entry 5.
        out << fileWith([](engine::Json& e) {
            e[5]["_filePath"] = "Prefabs/Elsewhere/ErrorPopup";
            e[7]["_closeAllOnOpen"] = 0;
        });
    }
    // The content path is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const std::string previous = ContentDirectory::path();
    ContentDirectory::setPath(dir.string());
    {
        // The capture starts before the manager exists, because the errors are logged while it is
        // being created.
        LogCapture log;
        engine::World world;
        auto* manager = world.instantiate<PopupManager>();
        EXPECT_TRUE(log.hasError("popups.json: entry 7 (LEVEL_UP): _closeAllOnOpen: expected true or false"));
        EXPECT_TRUE(log.hasError("refused"));
        ASSERT_EQ(manager->popups().size(), static_cast<std::size_t>(kPopupIdCount));
        // The default path, not the one written above, shows that nothing from the refused file
        // was merged in.
        EXPECT_EQ(manager->popups()[5].filePath(), "Prefabs/Popups/ErrorPopup");
        EXPECT_TRUE(manager->popups()[7].closeAllOnOpen());
    }
    {
        // With the file gone, the manager must report it as unreadable and still have one context
        // per popup.
        std::filesystem::remove(dir / "popups.json");
        LogCapture log;
        engine::World world;
        auto* manager = world.instantiate<PopupManager>();
        EXPECT_TRUE(log.hasError("popups.json: cannot be read"));
        EXPECT_EQ(manager->popups().size(), static_cast<std::size_t>(kPopupIdCount));
    }
    ContentDirectory::setPath(previous);
    std::filesystem::remove_all(dir);
}

// Contexts passed in directly are held to the same rule as the file: a list of 3 is dropped as a
// whole and the defaults are used.
TEST(PopupContextLoader, ManagerRefusesContextListsThatAreNotOnePerPopup) {
    LogCapture log;
    engine::World world;
    std::vector<PopupContext> few(3);
    auto* manager = world.instantiate<PopupManager>(few);
    EXPECT_TRUE(log.hasError("given 3 popup contexts, expected 27"));
    EXPECT_EQ(manager->popups().size(), static_cast<std::size_t>(kPopupIdCount));
    EXPECT_EQ(manager->popupContext(PopupId::LEVEL_UP)->filePath(), "Prefabs/Popups/LevelUpPopup");
}

TEST(PopupId, NamesAndValuesMatch) {
    EXPECT_STREQ(toString(PopupId::ACHIEVEMENT_LEVEL_UP), "ACHIEVEMENT_LEVEL_UP");
    EXPECT_STREQ(toString(PopupId::TIMED_CHALLENGE_BADGES), "TIMED_CHALLENGE_BADGES");
    EXPECT_EQ(static_cast<int>(PopupId::TIMED_CHALLENGE_BADGES), kPopupIdCount - 1);
    // 27 is one past the last identifier, so it must give a fixed text instead of reading beyond
    // the names.
    EXPECT_STREQ(toString(static_cast<PopupId>(27)), "UNKNOWN");
    // Going from number to name and back must end at the same number, which would fail if two
    // popups shared a name.
    for (int id = 0; id < kPopupIdCount; ++id) {
        auto back = velmora::system::popupIdFromName(velmora::system::popupIdName(id));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(static_cast<int>(*back), id);
    }
    // An unknown name gives an empty result, not some default popup.
    EXPECT_FALSE(velmora::system::popupIdFromName("NOT_A_POPUP").has_value());
}

}  // namespace
