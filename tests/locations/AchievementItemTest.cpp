/*
 * Checks the description and total that an achievement item shows as its counter climbs through
 * the four requirements. The counter lives in the shared UserInfo under the achievement's trait,
 * so the context stays the same while the texts change.
 */
#include "engine/platform/MemoryPreferences.h"
#include "locations/AchievementContext.h"
#include "locations/AchievementItem.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <optional>

TEST(AchievementItemTest, DescriptionAndTotalFollowTheBadge) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    // The profile is shared by the whole process, so it is dropped after the in-memory store is
    // installed, and again at the end before that store goes away.
    velmora::data::UserInfo::resetInstance();
    AchievementContext achievement;
    achievement.setName("Regular");
    achievement.setDescription("Play a round");
    achievement.setRequirement({10, 50, 100, 500});
    achievement.setTrait("classic_spins");
    struct Row {
        std::optional<int> counter;
        const char* description;
        const char* total;
    } rows[] = {
        {std::nullopt, "<b>Play a round</b>\n<color=#ccc>Do this 10 times for BRONZE", "0/10"},
        {0, "<b>Play a round</b>\n<color=#ccc>Do this 10 times for BRONZE", "0/10"},
        {9, "<b>Play a round</b>\n<color=#ccc>Do this 10 times for BRONZE", "9/10"},
        {10, "<b>Play a round</b>\n<color=#ccc>Do this 50 times for SILVER", "10/50"},
        {600, "MAX", "500/MAX"},
    };
    for (const Row& row : rows) {
        // The first row sets no counter and must read as 0. Reaching 10 moves the goal on to 50,
        // and 600 is shown as 500, the last requirement.
        if (row.counter) velmora::data::UserInfo::instance()->setAchievementUnsaved("classic_spins", *row.counter);
        EXPECT_EQ(AchievementItem::descriptionFor(achievement), row.description);
        EXPECT_EQ(AchievementItem::totalFor(achievement), row.total);
    }
    velmora::data::UserInfo::resetInstance();
}
