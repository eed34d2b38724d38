// What the table shows around the board: the lights under it, the achievements button and the pay table.
#include "KenoGameFixture.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalNavButton.h"
#include "goals/TimedChallengeNavButton.h"
#include "hud/TopHud.h"
#include "keno/KenoPayoutItem.h"
#include "keno/MatchedNumbersPanel.h"
#include "keno/PayoutsNotif.h"
#include "locations/AchievementNavButton.h"
#include "locations/AchievementsPopup.h"

#include <algorithm>

TEST_F(KenoGameTest, ThePanelShowsOneLightPerPickTheRoomAllows) {
    auto* panel = table->findInChildren<MatchedNumbersPanel>();
    ASSERT_NE(panel, nullptr);
    // The limit falls and then rises on the same panel, so lights must be switched off as well as
    // on again.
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
    // The trophy can be clicked before a room is open; it must then open nothing.
    button->click();
    world.advanceFrames(3);
    EXPECT_EQ(popups->getOpenPopup<AchievementsPopup>(velmora::system::PopupId::ACHIEVEMENTS), nullptr)
        << "no room is being played yet";

    open(bonusRoom());
    button->click();
    world.advanceFrames(3);
    auto* screen = popups->getOpenPopup<AchievementsPopup>(velmora::system::PopupId::ACHIEVEMENTS);
    ASSERT_NE(screen, nullptr);
    // The screen has to show the room opened last, so its location is checked and not merely that
    // a popup appeared.
    EXPECT_EQ(screen->locationContext().location(), Location::OLD_GROVE);
}

namespace {

// An upright rectangle for comparing the places of objects; the comparisons expect left below
// right and bottom below top.
struct Box {
    float left, bottom, right, top;
    bool overlaps(const Box& o) const {
        // Strict comparisons: boxes that share just an edge, such as 0 to 10 and 10 to 20, do not
        // overlap.
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    bool contains(const Box& o) const {
        // Half a unit of slack on each side absorbs rounding: an edge at 100.4 still fits a box
        // that ends at 100.
        return o.left >= left - 0.5f && o.right <= right + 0.5f && o.bottom >= bottom - 0.5f &&
               o.top <= top + 0.5f;
    }
};
// Transforms two opposite corners and sorts the results, so a mirrored object still gives an
// ordered box. For an object turned by an odd angle the two corners would not span its full
// extent.
Box worldBox(const engine::Object* o) {
    const engine::Vec2 min = o->rectMin(), size = o->rectSize();
    const engine::Affine m = o->localToWorld();
    const engine::Vec2 a = m.apply(min), b = m.apply({min.x + size.x, min.y + size.y});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// The pay table opens beside the board at every pick count of the largest room: over none of the
// numbers, buttons or the panel under the board, below the top bar, each row inside it.
TEST_F(KenoGameTest, ThePayTableCoversNothingThePlayerNeeds) {
    auto* panel = table->findInChildren<MatchedNumbersPanel>();
    auto* notice = table->findInChildren<PayoutsNotif>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(notice, nullptr);
    // The room has to allow 20 picks, or the later passes of the loop could not add their number.
    open(classicRoom(20));
    const Box screen = worldBox(table);
    const std::vector<const engine::Object*> needed = {
        board,
        panel,
        table->findInChildren<DailyGoalNavButton>(),
        table->findInChildren<AchievementNavButton>(),
        table->findInChildren<TimedChallengeNavButton>(),
    };
    for (int picks = 1; picks <= 20; ++picks) {
        SCOPED_TRACE(std::to_string(picks) + " picks");
        // Selections add up from pass to pass: pass 3 adds number 3 to 1 and 2, which makes three
        // picks.
        board->selectNumber(picks);
        panel->onPanelClick();
        // Gives the pay table a second to settle before its box is measured.
        world.advance(1.0);
        ASSERT_TRUE(notice->showing());
        const Box box = worldBox(notice);
        EXPECT_TRUE(screen.contains(box));
        EXPECT_LE(box.top, screen.top - TopHud::kBarHeight) << "under the top bar";
        for (const engine::Object* other : needed) {
            // The searches above may have found nothing; stop here, before worldBox reads through
            // the pointer.
            ASSERT_NE(other, nullptr);
            EXPECT_FALSE(box.overlaps(worldBox(other))) << other->name();
        }
        int rows = 0;
        for (const KenoPayoutItem* row : notice->_payoutItems) {
            // The notice keeps its row objects and switches off those it does not need, so
            // inactive ones are left out of the count.
            if (!row->activeSelf()) continue;
            ++rows;
            EXPECT_TRUE(box.contains(worldBox(row))) << row->name();
        }
        // A table with more lines than PayoutsNotif::kLines fills just that many rows, hence the
        // smaller of the two.
        EXPECT_EQ(rows,
                  static_cast<int>(std::min<std::size_t>(notice->rows().lines.size(), PayoutsNotif::kLines)));
        EXPECT_TRUE(box.contains(worldBox(notice->titleText)));
        EXPECT_TRUE(box.contains(worldBox(notice->returnText)));
    }
}
