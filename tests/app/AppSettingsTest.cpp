/*
 * Checks how the settings reader treats the shipped file, unusable input, single bad values and
 * slashes, and how the shared instance finds its file. All cases but the last work on local
 * AppSettings objects through load or loadText, which return false and fill errors() when
 * something is wrong. The last one goes through the singleton, which is why the fixture drops it
 * after each test: settings read from a temporary folder must not reach the next case.
 */
#include "app/AppSettings.h"
#include "app/ContentDirectory.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include <unistd.h>

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { AppSettings::resetInstance(); }
};

void expectDefaults(const AppSettings& s) {
    EXPECT_EQ(s.supportEmail(), AppSettings::DEFAULT_SUPPORT_EMAIL);
    EXPECT_EQ(s.serverUrl(), AppSettings::DEFAULT_SERVER_URL);
    EXPECT_EQ(s.storeUrl(), AppSettings::DEFAULT_STORE_URL);
    EXPECT_EQ(s.ratingUrl(), AppSettings::DEFAULT_RATING_URL);
    EXPECT_EQ(s.badgeUrlPrefix(), AppSettings::DEFAULT_BADGE_URL_PREFIX);
}

}  // namespace

TEST_F(AppSettingsTest, TheShippedFileReadsCleanly) {
    AppSettings settings;
    EXPECT_TRUE(settings.load(ContentDirectory::file("settings.json")))
        << ::testing::PrintToString(settings.errors());
    EXPECT_EQ(settings.serverUrl(), "http://127.0.0.1:8787");
    EXPECT_EQ(settings.supportEmail(), "support@velmora-games.example");
    EXPECT_EQ(settings.badgeUrlPrefix(), "") << "badges come from the server in use";
}

TEST_F(AppSettingsTest, AMissingOrUnreadableFileKeepsEveryDefault) {
    // Empty text, text cut off in the middle, and valid JSON whose top level is an array or a
    // string. Each is one fault of the whole file, so one error is expected and not one per
    // setting.
    for (const char* text : {"", "{ \"serverUrl\": ", "[1, 2]", "\"text\""}) {
        SCOPED_TRACE(text);
        AppSettings settings;
        EXPECT_FALSE(settings.loadText(text));
        EXPECT_EQ(settings.errors().size(), 1u);
        expectDefaults(settings);
    }
    AppSettings missing;
    EXPECT_FALSE(missing.load("/nonexistent/settings.json"));
    ASSERT_EQ(missing.errors().size(), 1u);
    EXPECT_NE(missing.errors()[0].find("/nonexistent/settings.json"), std::string::npos);
    expectDefaults(missing);
}

TEST_F(AppSettingsTest, ABadValueIsNamedAndKeepsItsDefaultWhileTheOthersApply) {
    struct Row {
        const char* json;
        const char* errorStart;  // empty: no error
    } rows[] = {
        {R"({"serverUrl": 8787, "supportEmail": "help@studio.example"})",
         "settings.json: serverUrl: expected a string"},
        {R"({"serverUrl": "ftp://127.0.0.1", "supportEmail": "help@studio.example"})",
         "settings.json: serverUrl: "},
        {R"({"serverUrl": "file:///etc/passwd", "supportEmail": "help@studio.example"})",
         "settings.json: serverUrl: "},
        {R"({"supportEmail": "nobody", "storeUrl": "https://store.example/k"})",
         "settings.json: supportEmail: "},
        {R"({"supportEmail": "help@studio.example?bcc=all@else.example", "storeUrl": "https://store.example/k"})",
         "settings.json: supportEmail: "},
        {R"({"supportEmail": ["a@b.example"], "storeUrl": "https://store.example/k"})",
         "settings.json: supportEmail: expected a string"},
        {R"({"supportEmail": "help@studio.example", "sreverUrl": "http://x"})",
         "settings.json: sreverUrl: unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        std::vector<std::string> logged;
        engine::Log::Sink previous =
            engine::Log::setSink([&](engine::LogLevel, std::string_view line) { logged.emplace_back(line); });
        AppSettings settings;
        EXPECT_FALSE(settings.loadText(row.json));
        // The sink goes back before the first ASSERT, which leaves the test on failure and would
        // keep a global sink writing into the destroyed `logged`.
        engine::Log::setSink(previous);
        ASSERT_EQ(settings.errors().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test. Rows that
        // stop after the key leave the wording of the reason open.
        EXPECT_EQ(settings.errors()[0].rfind(row.errorStart, 0), 0u) << settings.errors()[0];
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(settings.errors()[0]), std::string::npos);
        // Holds in each row: serverUrl is either refused, absent or, in the last row, misspelt as
        // sreverUrl.
        EXPECT_EQ(settings.serverUrl(), AppSettings::DEFAULT_SERVER_URL);
        const std::string text = row.json;
        // The quotes belong to the search text, so the address that goes on with ?bcc= does not
        // count as the good one.
        if (text.find(R"("help@studio.example")") != std::string::npos) {
            EXPECT_EQ(settings.supportEmail(), "help@studio.example");
        }
        if (text.find("store.example") != std::string::npos) {
            EXPECT_EQ(settings.storeUrl(), "https://store.example/k");
        }
    }
}

TEST_F(AppSettingsTest, SlashesAreMadeToFitHowTheAddressesAreJoined) {
    AppSettings settings;
    EXPECT_TRUE(settings.loadText(
        R"({"serverUrl": "https://keno.example/", "badgeUrlPrefix": "https://cdn.example/Badges"})"));
    EXPECT_EQ(settings.serverUrl(), "https://keno.example");
    EXPECT_EQ(settings.badgeUrlPrefix(), "https://cdn.example/Badges/");
}

TEST_F(AppSettingsTest, InstanceReadsTheContentDirectoryOnce) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("keno-appsettings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json") << R"({"serverUrl": "http://127.0.0.1:9999"})";
    ContentDirectory::setPath(dir.string());
    // Dropped after the path is set, so the next instance() call has to build a new object and
    // read this folder.
    AppSettings::resetInstance();
    EXPECT_EQ(AppSettings::instance()->serverUrl(), "http://127.0.0.1:9999");
    EXPECT_EQ(AppSettings::instance()->supportEmail(), AppSettings::DEFAULT_SUPPORT_EMAIL);
    EXPECT_EQ(AppSettings::instance(), AppSettings::instance());
    ContentDirectory::setPath("");
    std::filesystem::remove_all(dir);
}
