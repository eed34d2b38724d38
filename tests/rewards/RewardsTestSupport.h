#pragma once

#include "hud/TopHud.h"
#include "rewards/RewardRequest.h"
#include "ui/PopupTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A popup world with the top bar, whose fly-to effects are recorded instead of drawn.
class RewardsTest : public ::testing::Test {
protected:
    struct Flight {
        TopHud::PlosionType type;
        int amount;
    };

    RewardsTest() {
        RewardPopupQueue::clear();
        TopHud::setPlosionHook([this](TopHud::PlosionType type, engine::Object*, int amount) {
            flights.push_back({type, amount});
        });
        TopHud::create();
        w.frame();
    }
    ~RewardsTest() override {
        TopHud::setPlosionHook(nullptr);
        RewardPopupQueue::clear();
    }

    static velmora::data::UserInfo* user() { return velmora::data::UserInfo::instance(); }
    void advance(double seconds) { w.world.advance(seconds); }

    // Before the world: popups still up when it goes run their callbacks into these.
    std::vector<Flight> flights;
    // What the openers' callbacks saw, in order.
    std::vector<std::string> calls;
    PopupWorld w;
};
