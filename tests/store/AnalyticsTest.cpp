#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "store/AnalyticsManager.h"
#include "store/LocalAnalytics.h"
#include "store/RecordingAnalytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { AnalyticsManager::resetInstance(); }
    void TearDown() override { AnalyticsManager::resetInstance(); }
};

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class TempDir {
public:
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("keno-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST_F(AnalyticsTest, EventsBeforeAnyBackEndAreDropped) {
    AnalyticsManager::LogEvent("LevelUp", {{"level", "2"}});
    auto* recorder = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    EXPECT_TRUE(recorder->entries.empty());
    AnalyticsManager::LogEvent("LevelUp", {{"level", "3"}});
    ASSERT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->entries[0].parameter("level"), "3");
}

TEST_F(AnalyticsTest, ForwardsEveryCallToEveryInstalledBackEnd) {
    AnalyticsContext context;
    context._attribution._appID = "com.velmora.keno";
    AnalyticsManager::instance()->setContext(context);
    auto* first = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    auto* second = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    EXPECT_EQ(first->initializeCount, 1);
    EXPECT_EQ(second->initializeCount, 1);

    AnalyticsManager::LogEvent("bet_1000");
    AnalyticsManager::LogEvent("LevelUp", {{"level", "4"}, {"purchaser", AnalyticsManager::flag(false)}});
    AnalyticsManager::LogConversionEvent("FTD", {{"Level", "4"}});
    AnalyticsManager::SetUserProperty("tier", "gold");
    AnalyticsManager::OnApplicationFocus(false);

    for (const RecordingAnalytics* recorder : {first, second}) {
        ASSERT_EQ(recorder->entries.size(), 5u);
        EXPECT_EQ(recorder->entries[0].kind, RecordingAnalytics::Kind::EVENT);
        // The bare event carries no map at all, not an empty one.
        EXPECT_FALSE(recorder->entries[0].parameters.has_value());
        EXPECT_EQ(recorder->entries[1].parameter("purchaser"), "False");
        EXPECT_EQ(recorder->entries[2].kind, RecordingAnalytics::Kind::CONVERSION);
        EXPECT_EQ(recorder->entries[2].name, "FTD");
        EXPECT_EQ(recorder->entries[3].property, "gold");
        EXPECT_EQ(recorder->entries[4].kind, RecordingAnalytics::Kind::FOCUS);
        EXPECT_FALSE(recorder->entries[4].focus);
    }

    EXPECT_TRUE(AnalyticsManager::instance()->uninstall(first));
    EXPECT_FALSE(AnalyticsManager::instance()->uninstall(first));
    AnalyticsManager::LogEvent("bet_1000");
    EXPECT_EQ(second->count("bet_1000"), 2u);
}

TEST_F(AnalyticsTest, PurchaseWithoutCatalogueEntryIsDropped) {
    auto* recorder = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    AnalyticsManager::LogPurchaseEvent(nullptr, nullptr);
    EXPECT_TRUE(recorder->entries.empty());
}

TEST(AnalyticsFlag, BooleansAreCapitalisedWords) {
    EXPECT_EQ(AnalyticsManager::flag(true), "True");
    EXPECT_EQ(AnalyticsManager::flag(false), "False");
}

TEST_F(AnalyticsTest, LocalBackEndAppendsOneParsableLinePerEvent) {
    TempDir dir;
    const std::filesystem::path file = dir.path / LocalAnalytics::kFileName;
    engine::ManualClock clock(1'797'984'000'123);
    engine::ScopedClock scopedClock(&clock);
    {
        // A line from an earlier run stays in front.
        std::ofstream(file) << R"({"name":"earlier","utc":"2026-12-22T00:00:00.000Z"})" << '\n';
    }

    auto* local = AnalyticsManager::instance()->install(std::make_unique<LocalAnalytics>(file));
    AnalyticsManager::LogEvent("Collected_Bonus", {{"coins", "1250"}, {"level", "7"}});
    AnalyticsManager::LogEvent("notification_received");
    AnalyticsManager::LogConversionEvent("FTD", {{"FirstSession", "True"}});
    EXPECT_EQ(local->file(), file);

    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], R"({"name":"earlier","utc":"2026-12-22T00:00:00.000Z"})");
    EXPECT_EQ(lines[1], R"({"name":"Collected_Bonus","parameters":{"coins":"1250","level":"7"},)"
                        R"("utc":")" +
                            engine::DateTime::utc(clock.nowUtcMs()).toString() + R"("})");

    auto bare = engine::parseJson(lines[2]);
    ASSERT_TRUE(bare);
    EXPECT_EQ((*bare)["name"], "notification_received");
    EXPECT_FALSE(bare->contains("parameters"));

    auto conversion = engine::parseJson(lines[3]);
    ASSERT_TRUE(conversion);
    EXPECT_EQ((*conversion)["kind"], "conversion");
    EXPECT_EQ((*conversion)["parameters"]["FirstSession"], "True");
}

TEST_F(AnalyticsTest, LocalBackEndReportsAnUnwritableFileOnceAndCarriesOn) {
    TempDir dir;
    int warnings = 0;
    auto previous = engine::Log::setSink([&](engine::LogLevel level, std::string_view) {
        if (level == engine::LogLevel::WARN) ++warnings;
    });
    auto* recorder = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    AnalyticsManager::instance()->install(std::make_unique<LocalAnalytics>(dir.path / "missing" / "a.jsonl"));
    for (int i = 0; i < 3; ++i) AnalyticsManager::LogEvent("spin");
    engine::Log::setSink(std::move(previous));

    EXPECT_EQ(warnings, 1);
    // The other back ends still get every event.
    EXPECT_EQ(recorder->count("spin"), 3u);
}

}  // namespace
