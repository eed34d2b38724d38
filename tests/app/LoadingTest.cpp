#include "app/Loading.h"

#include <gtest/gtest.h>

TEST(LoadingTest, ShowingTwiceIsOneOverlayAndHidingWhenHiddenDoesNothing) {
    Loading::resetInstance();
    Loading::show(false);
    EXPECT_FALSE(Loading::showing());
    EXPECT_EQ(Loading::showCount(), 0);
    Loading::show(true);
    Loading::show(true);
    EXPECT_TRUE(Loading::showing());
    EXPECT_EQ(Loading::showCount(), 1);
    Loading::show(false);
    EXPECT_FALSE(Loading::showing());
    Loading::resetInstance();
}
