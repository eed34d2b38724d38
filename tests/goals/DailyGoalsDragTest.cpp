// Dragging the goals screen's pages with a finger (or the mouse in the window).
#include "app/GameContent.h"
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollView.h"
#include "goals/DailyGoalItem.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalScrollRectSnap.h"
#include "goals/DailyGoalsPopup.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "ui/PopupTestSupport.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the real goals popup over a full day of goals and moves a pointer across it frame by
// frame. The wall clock stands still while the world's frames advance, so the set cannot expire
// during a test.
class DailyGoalsDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        DailyGoalManager::resetInstance();
        AnalyticsManager::resetInstance();
        AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        engine::Random::seed(7);
        std::vector<std::string> errors;
        ASSERT_TRUE(GameContent::load(KENO_CONTENT_DIR, content, errors));
        game = std::make_unique<velmora::system::MainGame>(content.mainGameContent());
        // Login draws the day's goals, so it has to come after the game with its content exists
        // and before the popup is opened to list them.
        velmora::data::UserInfo::instance()->finalizeLogin();
        ASSERT_EQ(DailyGoalManager::instance()->dailyGoals().size(), 20u);
        DailyGoalsPopup::open();
        // Gives the popup time to finish opening before its position is read and fingers are
        // placed on it.
        w.world.advance(1.5);
        popup = DailyGoalsPopup::openInstance();
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->scrollRect, nullptr);
    }
    void TearDown() override {
        // The popup is closed and given time to go away before the game and the goal manager it
        // shows are destroyed.
        w.manager->closeAll();
        w.world.advance(2);
        game.reset();
        DailyGoalManager::resetInstance();
        AnalyticsManager::resetInstance();
        SoundManager::clearSettingsSource();
    }

    // The rectangle is in the view's own coordinates, so its middle is converted to the world
    // coordinates the pointer input uses.
    engine::Vec2 centre() const {
        const engine::Object* view = popup->scrollRect;
        const engine::Vec2 min = view->rectMin(), size = view->rectSize();
        return view->localToWorld().apply({min.x + size.x / 2, min.y + size.y / 2});
    }
    void frame() { w.world.advanceFrames(1); }
    // A finger moved by dy (canvas units, up is positive) over `steps` frames; with `hold` it rests
    // before lifting, so the release is slow.
    void drag(float dy, int steps, bool hold) {
        // The start point is taken once and each move is measured from it, so the path is straight
        // and ends exactly dy away. The step count must be at least 1.
        const engine::Vec2 from = centre();
        w.world.input().pointerDown(from);
        frame();
        for (int i = 1; i <= steps; ++i) {
            w.world.input().pointerMove(
                {from.x, from.y + dy * static_cast<float>(i) / static_cast<float>(steps)});
            frame();
        }
        if (hold) w.world.advanceFrames(60);
        w.world.input().pointerUp({from.x, from.y + dy});
        frame();
        // Lets the snap come to rest before the page is read.
        w.world.advance(1.5);
    }
    int page() const { return popup->currentPage(); }
    // Rows whose centre the window shows.
    std::vector<int> rowsInView() const {
        // Rows are identified by their local y, cut to a whole number, and listed in child order.
        std::vector<int> shown;
        for (std::size_t i = 0; i < popup->listRoot->childCount(); ++i) {
            auto* row = dynamic_cast<DailyGoalItem*>(popup->listRoot->child(i));
            if (row != nullptr && row->activeInHierarchy() && !engine::RectMask::hides(*row))
                shown.push_back(static_cast<int>(row->localPosition().y));
        }
        return shown;
    }

    // Declared first because the event system below is built on its world, which must therefore
    // outlive it.
    PopupWorld w;
    engine::EventSystem events{w.world};
    engine::ManualClock clock{1800000000000LL};
    engine::ScopedClock scopedClock{&clock};
    GameContent content;
    std::unique_ptr<velmora::system::MainGame> game;
    DailyGoalsPopup* popup = nullptr;
};

}  // namespace

TEST_F(DailyGoalsDragTest, ADragSettlesOnTheNearestPageAndAFlickTurnsOnePage) {
    // Twenty goals to do: seven pages, the top one (6) first, its three rows in the window.
    ASSERT_EQ(popup->pages(), 7);
    EXPECT_EQ(page(), 6);
    EXPECT_EQ(rowsInView(), (std::vector<int>{-110, -330, -550}));

    // The steps build on each other: each drag starts from the page the one before settled on.
    // Rows are 220 apart and a page holds three, so a page is 660 high and half of it 330. That is
    // why 400 turns the page and 250 does not. The quick 720 is just over one page, so it goes
    // from 5 to 4, not to 3.
    struct Step {
        const char* what;
        float dy;
        int steps;
        bool hold;
        int page;
    } steps[] = {
        {"a slow drag past half a page goes to the next page down", 400, 10, true, 5},
        {"a slow drag short of half a page comes back", 250, 10, true, 5},
        {"a quick short flick up turns one page on", 150, 4, false, 4},
        {"a quick short flick down turns back", -150, 4, false, 5},
        {"a long quick drag lands on the page nearest its end, not one further", 720, 6, false, 4},
        {"up from the top pages is as far as it goes", -5000, 10, true, 6},
        {"the last page stops a flick", 5000, 10, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        drag(s.dy, s.steps, s.hold);
        EXPECT_EQ(page(), s.page);
        // Both the snap's own position and the real scroll position are checked, since the two
        // could disagree.
        EXPECT_NEAR(popup->snap->position(), DailyGoalScrollRectSnap::pagePosition(s.page, 7), 0.002f);
        EXPECT_NEAR(popup->scrollRect->verticalNormalizedPosition(),
                    DailyGoalScrollRectSnap::pagePosition(s.page, 7), 0.002f);
        // Page 6 is at the top of the column, and each lower page number lies 660 further down.
        // Page 5 starts at -660, which puts its rows at -770, -990 and -1210. Twenty goals fill
        // six pages of three, so page 0 has only two rows.
        const float top = -660.0f * static_cast<float>(6 - s.page);
        const std::vector<int> expected =
            s.page == 0 ? std::vector<int>{static_cast<int>(top - 110), static_cast<int>(top - 330)}
                        : std::vector<int>{static_cast<int>(top - 110), static_cast<int>(top - 330),
                                           static_cast<int>(top - 550)};
        EXPECT_EQ(rowsInView(), expected);
    }
}

TEST_F(DailyGoalsDragTest, TheArrowsScrollTheSameColumnAndATapOnARowStillReachesIt) {
    // The arrows count the same way as the drag: -1 goes one page down the column, from 6 to 5.
    popup->incrementPage(-1);
    w.world.advance(1.5);
    EXPECT_EQ(page(), 5);
    EXPECT_EQ(rowsInView(), (std::vector<int>{-770, -990, -1210}));
    // Rows outside the window take no taps: the hit test only reaches what is shown.
    auto* hit = events.raycast(centre());
    // The hit may be some part inside a row, so the row is looked for among its parents. The
    // middle of the window must lie on the second row of page 5.
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit->findInParents<DailyGoalItem>(), nullptr);
    const DailyGoalItem* row = hit->findInParents<DailyGoalItem>();
    EXPECT_EQ(static_cast<int>(row->localPosition().y), -990);
}
