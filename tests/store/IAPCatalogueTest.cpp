/*
 * Checks how GameContent::parseIaps turns catalogue text into IAPContext packs, and how a pack
 * prints its price. The parsing tests build JSON with catalogueWith and read two out-parameters,
 * the pack list and the error lines. A good text fills the list; a faulty one returns false,
 * reports a line that starts with the place of the fault and leaves the list at its old size. The
 * last test runs the keno-rtp program on a copied content directory, so a refused catalogue is
 * also seen through an exit code and printed output.
 */
#include "app/GameContent.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// One good coin pack and the piggy bank's pack; each case changes the first pack's text.
std::string catalogueWith(const std::string& firstPack) {
    // The argument must be one whole JSON object without a trailing comma, since the piggy text
    // brings its own. It becomes entry 0 and the piggy pack entry 1, which is where the entry
    // numbers in the expected errors come from.
    return "[" + firstPack +
           R"(, {"_showName": "Piggy", "_iaptype": "NONE", "_sku": "piggy1", "_cost": 2.99, "_currencies": [],
                "_showInStore": false}])";
}

// COINS is listed twice so that a total has to add entries up, and _showInStore is left out so
// that its default is what gets read.
const std::string kGoodPack = R"({"_showName": "Stack", "_iaptype": "COINS", "_sku": "coins2", "_cost": 4.99,
    "_iaptag": "POPULAR", "_icon": "art/ui/coin.svg",
    "_currencies": [{"_type": "COINS", "_denomination": 5000}, {"_type": "COINS", "_denomination": 1000},
                    {"_type": "POWERUPS", "_denomination": 5}]})";

}  // namespace

TEST(IAPCatalogueTest, AGoodCatalogueReadsWithEveryField) {
    std::vector<IAPContext> packs;
    std::vector<std::string> errors;
    ASSERT_TRUE(GameContent::parseIaps(catalogueWith(kGoodPack), packs, errors))
        << ::testing::PrintToString(errors);
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].iaptag(), IAPContext::IAPTags::POPULAR);
    // 5000 + 1000 from the two COINS entries; the POWERUPS entry between the types must not be
    // mixed in.
    EXPECT_EQ(packs[0].getTotalAmountByType(CurrencyContext::CurrencyType::COINS), 6000);
    EXPECT_EQ(packs[0].getTotalAmountByType(CurrencyContext::CurrencyType::POWERUPS), 5);
    EXPECT_EQ(packs[0].costText(), "4.99");
    // The first pack has no _showInStore key, so true is the default; the piggy pack sets it to
    // false explicitly.
    EXPECT_TRUE(packs[0].showInStore());
    EXPECT_FALSE(packs[1].showInStore());
}

TEST(IAPCatalogueTest, EveryFaultNamesFileEntryAndKey) {
    const struct {
        std::string text;
        // Matched as the start of an error line, so a message may go on after this text.
        std::string error;
    } cases[] = {
        {catalogueWith(
             R"({"_showName": "A", "_iaptype": "COINZ", "_sku": "a", "_cost": 1, "_currencies": []})"),
         R"(iaps.json: entry 0 (a): _iaptype: expected a currency (NONE, COINS, POWERUPS), got "COINZ")"},
        {catalogueWith(R"({"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 4.999,
                          "_currencies": [{"_type": "COINS", "_denomination": 1}]})"),
         "iaps.json: entry 0 (a): _cost: expected a price in dollars above 0 with at most two decimals, got "
         "4.999"},
        {catalogueWith(R"({"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 0,
                          "_currencies": [{"_type": "COINS", "_denomination": 1}]})"),
         "iaps.json: entry 0 (a): _cost: expected a price in dollars above 0 with at most two decimals, got "
         "0"},
        {catalogueWith(
             R"({"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 1, "_currencies": []})"),
         "iaps.json: entry 0 (a): _currencies: a pack of type COINS must grant something (only type NONE may "
         "be "
         "empty)"},
        {catalogueWith(R"({"_showName": "A", "_iaptype": "COINS", "_sku": "piggy1", "_cost": 1,
                          "_currencies": [{"_type": "COINS", "_denomination": 1}]})"),
         R"(iaps.json: entry 1 (piggy1): _sku: "piggy1" is already used by an earlier pack)"},
        {catalogueWith(R"({"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 1, "_price": 2,
                          "_currencies": [{"_type": "COINS", "_denomination": -5}]})"),
         "iaps.json: entry 0 (a): _price: unknown key (a typo?)"},
        {catalogueWith(R"({"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 1,
                          "_currencies": [{"_type": "COINS", "_denomination": -5}]})"),
         "iaps.json: entry 0 (a): _currencies[0]._denomination: expected an integer of at least 1, got -5"},
        {catalogueWith(R"({"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 1, "_iaptag": "HOT",
                          "_currencies": [{"_type": "COINS", "_denomination": 1}]})"),
         R"(iaps.json: entry 0 (a): _iaptag: expected a badge (NONE, POPULAR, BESTVALUE, SALE, LIMITED_EDITION), got "HOT")"},
        {R"([{"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 1,
              "_currencies": [{"_type": "COINS", "_denomination": 1}]}])",
         R"(iaps.json: _sku: no pack "piggy1" (the piggy bank has nothing to sell))"},
        {R"([{"_showName": "P", "_iaptype": "COINS", "_sku": "piggy1", "_cost": 1,
              "_currencies": [{"_type": "COINS", "_denomination": 1}]}])",
         "iaps.json: entry 0 (piggy1): _iaptype: the piggy bank's pack must be of type NONE"},
        {"{}", "iaps.json: expected an array of store packs, got an object"},
        {"[", "iaps.json: is not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with one default pack as a marker: a two-pack text written through despite its
        // fault would change the size from 1 to 2.
        std::vector<IAPContext> packs = {IAPContext{}};
        std::vector<std::string> errors;
        EXPECT_FALSE(GameContent::parseIaps(c.text, packs, errors));
        bool found = false;
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // test. One matching line is enough, because a text may hold several faults: the _price
        // case also has a denomination of -5.
        for (const std::string& line : errors) found = found || line.rfind(c.error, 0) == 0;
        EXPECT_TRUE(found) << ::testing::PrintToString(errors);
        EXPECT_EQ(packs.size(), 1u) << "a refused catalogue leaves the old one";
    }
}

TEST(IAPCatalogueTest, CostTextIsTheShortestDecimalWithAPointInEveryLocale) {
    // A null locale only asks for the current name. The returned string may be overwritten by the
    // next setlocale call, so it is copied before the locale is changed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // A comma locale, where printf would write "4,99"; skipped silently where none is installed.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Floats such as 4.99f are not exactly the decimal written here, so printing all their digits
    // would give a longer text. The 5.0f row shows that a whole price has neither a point nor
    // trailing zeros.
    for (const auto& [cost, text] : std::vector<std::pair<float, std::string>>{{4.99f, "4.99"},
                                                                               {0.99f, "0.99"},
                                                                               {5.0f, "5"},
                                                                               {19.99f, "19.99"},
                                                                               {99.99f, "99.99"},
                                                                               {0.1f, "0.1"}}) {
        IAPContext pack;
        // Set directly rather than through the parser, so the test depends on the formatting
        // alone.
        pack._cost = cost;
        EXPECT_EQ(pack.costText(), text);
    }
    // The locale belongs to the whole process; left changed, it would affect number formatting in
    // tests that run later.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(IAPCatalogueTest, KenoRtpCheckFailsWithoutThePiggyBankPack) {
    // Resolves the running test binary through Linux's /proc and goes up two levels: from
    // <root>/<dir>/<binary> it looks for <root>/apps/keno-rtp.
    const fs::path rtp = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "apps" / "keno-rtp";
    if (!fs::exists(rtp)) GTEST_SKIP() << "keno-rtp is not built";
    // The process id keeps test processes running at the same time out of each other's directory;
    // remove_all then clears what an earlier process with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("keno-iaps-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(KENO_CONTENT_DIR)) {
        // Copies the top-level files and skips subdirectories. copy_file throws if the target
        // exists, so the directory has to start empty.
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    // Replaces the copied catalogue with one that has no piggy1 pack. The stream is a temporary,
    // so it is flushed and closed at the end of this statement, before the program reads the file.
    std::ofstream(dir / "iaps.json") << R"([{"_showName": "A", "_iaptype": "COINS", "_sku": "a", "_cost": 1,
        "_currencies": [{"_type": "COINS", "_denomination": 1}]}])";
    // popen captures standard output only, so the error stream is merged into it for the search
    // below.
    const std::string command = rtp.string() + " check --content-dir '" + dir.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    fs::remove_all(dir);
    // pclose returns a wait status, not an exit code, and WEXITSTATUS is meaningful only after a
    // normal exit. A run ended by a signal maps to -1, which cannot pass for the expected 1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << output;
    EXPECT_NE(output.find(R"(iaps.json: _sku: no pack "piggy1")"), std::string::npos) << output;
}
