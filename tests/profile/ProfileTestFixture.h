/*
 * Runs each profile test on process-wide singletons that are dropped before and after it, so
 * nothing a test sets reaches the next one, with preferences, clock and analytics replaced by
 * versions the test can read and steer.
 */
#pragma once

#include "engine/Clock.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/DailyGoalManager.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh profile over in-memory preferences, a manual clock and recorded analytics.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        AnalyticsManager::resetInstance();
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    }
    void TearDown() override {
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        AnalyticsManager::resetInstance();
    }

    velmora::data::UserInfo& user() { return *velmora::data::UserInfo::instance(); }
    std::string savedDocument() { return prefs.getString(velmora::data::UserInfo::kUserInfoKey); }

    // Declared before the scoped instance that points at it, so it is built first and destroyed
    // last.
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::ManualClock clock;
    engine::ScopedClock scopedClock{&clock};
    // Borrowed: the manager receives the recorder as a unique_ptr in SetUp.
    RecordingAnalytics* analytics = nullptr;
};
