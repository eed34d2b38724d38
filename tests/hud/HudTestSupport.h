#pragma once

#include "engine/widgets/Label.h"
#include "hud/BottomHud.h"
#include "hud/CoinDisplay.h"
#include "hud/LevelDisplay.h"
#include "hud/PowerupDisplay.h"
#include "hud/TopHud.h"
#include "ui/PopupTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A popup world with a profile of 1,000 coins and 3 powerups, where the test builds the bars.
class HudTest : public ::testing::Test {
protected:
    HudTest() {
        user()->setCoins(1000);
        user()->setPowerups(3);
    }
    ~HudTest() override {
        TopHud::setPlosionHook(nullptr);
        TopHud::setOpenStoreHook(nullptr);
    }

    static velmora::data::UserInfo* user() { return velmora::data::UserInfo::instance(); }

    // Builds the top bar and runs the frame in which its widgets start.
    TopHud* createTopHud() {
        TopHud::create();
        w.frame();
        return TopHud::instance();
    }
    // Lets every count, fade and punch of the counters finish.
    void settle() { w.world.advance(3.0); }

    PopupWorld w;
};

// "12,345" → 12345; -1 for text that is not an amount.
inline long long amountOf(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != ',')
            return -1;
    }
    return digits.empty() ? -1 : std::stoll(digits);
}
