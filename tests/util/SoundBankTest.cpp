#include "util/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(SoundBank, EverySoundIsShortAudibleAndInRange) {
    std::vector<std::string> names = SoundBank::clipNames();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(SoundManager::kSoundCount));
    names.insert(names.end(), {"sea_match_0", "sea_match_12", "anything at all", ""});
    for (const auto& name : names) {
        const auto samples = SoundBank::synthesize(name, 22050);
        ASSERT_FALSE(samples.empty()) << name;
        // Nothing longer than three seconds, but the gallop, which lasts the whole pony race.
        const double limitSeconds = name == "FRONTIER_GALLOP" ? 6.0 : 3.0;
        EXPECT_LT(static_cast<double>(samples.size()), 22050.0 * limitSeconds) << name;
        float peak = 0;
        for (float v : samples) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_LE(peak, 1.5f) << name;
    }
    // Rising match sounds really rise: a later step has more zero crossings in the same time.
    auto crossings = [](const std::vector<float>& s) {
        int n = 0;
        for (std::size_t i = 1; i < std::min<std::size_t>(s.size(), 4000); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    EXPECT_LT(crossings(SoundBank::synthesize("m_1", 22050)), crossings(SoundBank::synthesize("m_4", 22050)));
}
