// What the table shows around the board: the lights under it and the achievements button.
#include "KenoGameFixture.h"

#include "engine/widgets/CanvasGroup.h"
#include "keno/MatchedNumbersPanel.h"
#include "locations/AchievementNavButton.h"
#include "locations/AchievementsPopup.h"

TEST_F(KenoGameTest, ThePanelShowsOneLightPerPickTheRoomAllows) {
    auto* panel = table->findInChildren<MatchedNumbersPanel>();
    ASSERT_NE(panel, nullptr);
    for (int limit : {10, 8, 20}) {
        SCOPED_TRACE(limit);
        open(classicRoom(limit));
        int shown = 0;
        for (engine::CanvasGroup* light : panel->matchedNumbers) shown += light->activeSelf() ? 1 : 0;
        EXPECT_EQ(shown, limit);
        // The lights shown are the first ones, in pick order.
        EXPECT_TRUE(panel->matchedNumbers[static_cast<std::size_t>(limit - 1)]->activeSelf());
    }
}

TEST_F(KenoGameTest, TheTrophyAtTheTableOpensTheRoomsAchievements) {
    auto* button = table->findInChildren<AchievementNavButton>();
    ASSERT_NE(button, nullptr);
    button->click();
    world.advanceFrames(3);
    EXPECT_EQ(popups->getOpenPopup<AchievementsPopup>(velmora::system::PopupId::ACHIEVEMENTS), nullptr)
        << "no room is being played yet";

    open(bonusRoom());
    button->click();
    world.advanceFrames(3);
    auto* screen = popups->getOpenPopup<AchievementsPopup>(velmora::system::PopupId::ACHIEVEMENTS);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->locationContext().location(), Location::OLD_GROVE);
}
