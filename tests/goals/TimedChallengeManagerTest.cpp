#include "engine/platform/MemoryPreferences.h"
#include "goals/TimedChallengeManager.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

TEST(TimedChallengeManagerTest, WithNoChallengesARoundCountsForNothing) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    velmora::data::UserInfo::resetInstance();
    TimedChallengeManager::resetInstance();
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    int events = 0;
    manager->ChallengeProgressEvent.add([&](const std::string&) { ++events; });
    manager->ChallengeCompleteEvent.add([&](const std::string&) { ++events; });
    manager->ChallengeBadgeUpgradeEvent.add(
        [&](const std::string&, TimedChallengeManager::BadgeLevel) { ++events; });
    manager->DisplayChallengeChangedEvent.add([&](const std::string&) { ++events; });

    const LocationContext classic("Classic", Location::CLASSIC, 1);
    for (int level : {4, 5}) {
        velmora::data::UserInfo::instance()->setLevel(level);
        EXPECT_EQ(manager->locked(), level < TimedChallengeManager::LEVEL_LOCK);
        manager->tryAddSpinProgress(classic, 1000, 100);
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(manager->currentDisplayId(), "");
    EXPECT_FALSE(manager->initialized());
    TimedChallengeManager::resetInstance();
    velmora::data::UserInfo::resetInstance();
}
