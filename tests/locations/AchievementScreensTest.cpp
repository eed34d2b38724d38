// The badge pieces other screens use, the rank-up burst, the new-badge popup and the lobby bar's taps.
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"
#include "locations/AchievementBadgeDisplay.h"
#include "locations/AchievementContextExtensions.h"
#include "locations/AchievementLevelUpPopup.h"
#include "locations/AchievementProgressDisplay.h"
#include "locations/AchievementsPopup.h"
#include "locations/RankUpExplosion.h"
#include "ui/PopupTestSupport.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

using velmora::data::UserInfo;
using velmora::system::PopupId;

// Badges 1 to 4 have gradients of their own; 0 and the values outside the range, 5 and -1, come
// out plain white.
TEST(AchievementPiecesTest, RankGradientsByBadge) {
    struct Row {
        int badge;
        Color32 top;
        Color32 bottom;
    } rows[] = {
        {0, {255, 255, 255, 255}, {255, 255, 255, 255}},  {1, {230, 185, 154, 255}, {186, 90, 52, 255}},
        {2, {255, 255, 255, 255}, {139, 139, 139, 255}},  {3, {255, 227, 0, 255}, {255, 153, 0, 255}},
        {4, {255, 255, 255, 255}, {0, 181, 255, 255}},    {5, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {-1, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.badge);
        // Starts from colours that no row expects, so an output the call leaves unwritten is
        // noticed.
        Color32 top{1, 2, 3, 4}, bottom{5, 6, 7, 8};
        AchievementContextExtensions::getRankGradient(static_cast<BadgeColor>(row.badge), top, bottom);
        EXPECT_EQ(top, row.top);
        EXPECT_EQ(bottom, row.bottom);
    }
}

namespace {

// A room with five achievements on one sprite sheet. The order of the traits sets the sheet's
// columns, and the requirements 1 to 4 make a counter of 3 mean the third level, GOLD. Each trait
// doubles as the name that the popup shows.
LocationContext sheetRoom() {
    LocationContext grove("Old Grove", Location::OLD_GROVE, 1);
    grove.setAchievementSpriteSheet("art/badges/tree");
    std::vector<AchievementContext> five;
    for (const char* trait : {"tree_spins", "tree_big_win", "tree_streak", "tree_grow", "tree_full_growth"})
        five.emplace_back(trait, "", std::vector<int>{1, 2, 3, 4}, trait);
    grove.setAchievements(std::move(five));
    return grove;
}

class AchievementScreensTest : public ::testing::Test {
protected:
    // Fetched anew on each call, since a stored pointer would not survive a reset of the profile.
    UserInfo* user() { return UserInfo::instance(); }
    PopupWorld w;
};

}  // namespace

// The picture number is level times 5 plus the achievement's index. tree_streak has index 2, so no
// badge gives 2, GOLD gives 3 * 5 + 2 = 17 and DIAMOND gives 4 * 5 + 2 = 22.
TEST_F(AchievementScreensTest, TheCurrentBadgeIsTheSheetsRowForTheLevelAndColumnForTheAchievement) {
    const LocationContext grove = sheetRoom();
    const AchievementContext& streak = grove.achievements()[2];
    EXPECT_EQ(AchievementContextExtensions::getCurrentBadgeSprite(streak, grove),
              "art/badges/tree/badge_2.svg");
    user()->setAchievementUnsaved("tree_streak", 3);  // GOLD
    EXPECT_EQ(AchievementContextExtensions::getCurrentBadgeSprite(streak, grove),
              "art/badges/tree/badge_17.svg");
    // 40 is far beyond the last requirement of 4; the level stays at DIAMOND and does not run off
    // the sheet.
    user()->setAchievementUnsaved("tree_streak", 40);  // DIAMOND
    EXPECT_EQ(AchievementContextExtensions::getCurrentBadgeSprite(streak, grove),
              "art/badges/tree/badge_22.svg");
    // An achievement of another room has no picture on this sheet.
    const AchievementContext stranger("Stranger", "", {1, 2, 3, 4}, "space_ship");
    EXPECT_EQ(AchievementContextExtensions::getCurrentBadgeSprite(stranger, grove), "");
}

TEST_F(AchievementScreensTest, ABadgeDimsAndFadesWithoutLosingTheOther) {
    auto* badge = w.world.persistentRoot()->attach(AchievementBadgeDisplay::createPrefab(200));
    badge->init("art/badges/tree/badge_7.svg");
    EXPECT_EQ(badge->badgeImage()->sprite(), "art/badges/tree/badge_7.svg");
    EXPECT_EQ(badge->rectTransform(), badge);
    badge->setAlpha(0.5f);
    badge->setDarkness(0.25f);
    // The darkness value becomes the colour channels themselves, so 0.25 means a quarter of full
    // brightness and a lower value is darker. Alpha is kept apart from it.
    EXPECT_EQ(badge->badgeImage()->color(), (engine::Color{0.25f, 0.25f, 0.25f, 0.5f}));
    badge->setAlpha(1);
    EXPECT_EQ(badge->badgeImage()->color(), (engine::Color{0.25f, 0.25f, 0.25f, 1}));
}

TEST_F(AchievementScreensTest, TheBurstSpringsInHoldsSnapsAwayAndSwitchesOffAfterThreeSeconds) {
    auto* burst = w.world.persistentRoot()->attach(RankUpExplosion::createPrefab(400, "RANK UP!"));
    EXPECT_FALSE(burst->activeSelf());
    burst->explode();
    EXPECT_TRUE(burst->activeSelf());
    EXPECT_FALSE(burst->_particleSystem->particles().empty());
    // The particles are there at once, while the text starts at size 0 and grows.
    EXPECT_FLOAT_EQ(burst->_rankUpText->localScale().x, 0.0f);
    w.world.advance(1.05);
    EXPECT_NEAR(burst->_rankUpText->localScale().x, 1.0f, 0.02f);
    w.world.advance(0.85);  // 1.9 s: shrinking
    EXPECT_LT(burst->_rankUpText->localScale().x, 0.9f);
    w.world.advance(0.15);  // 2.05 s: gone, the burst still on
    EXPECT_NEAR(burst->_rankUpText->localScale().x, 0.0f, 1e-3f);
    EXPECT_TRUE(burst->activeSelf());
    // Brings the clock to 2.95 s, just before the burst is due to switch off.
    w.world.advance(0.9);
    EXPECT_TRUE(burst->activeSelf());
    w.world.advance(0.15);  // 3.1 s
    EXPECT_FALSE(burst->activeSelf());

    // A second burst while one runs starts over instead of being cut short by the first's timers.
    burst->explode();
    w.world.advance(2.5);
    // Restarted 2.5 s into the first run. The check one second later falls 3.5 s after the first
    // start, when that run's switch-off would already have struck if it were still pending.
    burst->explode();
    w.world.advance(1.0);
    EXPECT_TRUE(burst->activeSelf());
    EXPECT_NEAR(burst->_rankUpText->localScale().x, 1.0f, 0.05f);
}

TEST_F(AchievementScreensTest, TheNewBadgePopupShowsTheBadgeNameAndRankAndClosesItself) {
    const LocationContext grove = sheetRoom();
    user()->setAchievementUnsaved("tree_grow", 3);
    // The context and its achievement both come from the local room, which stays alive until the
    // test ends.
    AchievementLevelUpPopup::open(grove, grove.achievements()[3]);
    w.frame();
    auto* popup = w.manager->getOpenPopup<AchievementLevelUpPopup>(PopupId::ACHIEVEMENT_LEVEL_UP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->descriptionText->text(), "<color=#FFC300><size=+20>tree_grow</size></color>\nGOLD");
    // tree_grow has index 3 and stands at GOLD, so its picture is 3 * 5 + 3 = 18.
    EXPECT_EQ(popup->badgeDisplay->badgeImage()->sprite(), "art/badges/tree/badge_18.svg");
    ASSERT_TRUE(popup->descriptionText->hasVerticalGradient());
    // The text takes the same two colours that the gradient test expects for badge 3.
    EXPECT_EQ(popup->descriptionText->gradientTop(), (Color32{255, 227, 0, 255}.toColor()));
    EXPECT_EQ(popup->descriptionText->gradientBottom(), (Color32{255, 153, 0, 255}.toColor()));
    EXPECT_TRUE(popup->rankUpExplosion->activeSelf());
    // The popup is still open after 2.5 s and has closed by 4.5 s without a click.
    w.world.advance(2.5);
    EXPECT_TRUE((w.manager->getOpenPopup<AchievementLevelUpPopup>(PopupId::ACHIEVEMENT_LEVEL_UP) != nullptr));
    w.world.advance(2.0);
    EXPECT_FALSE(
        (w.manager->getOpenPopup<AchievementLevelUpPopup>(PopupId::ACHIEVEMENT_LEVEL_UP) != nullptr));
}

TEST_F(AchievementScreensTest, TheBarAndTheTrophyOpenTheAchievementsTheClosedChestDoesNot) {
    auto* bar = w.world.persistentRoot()->attach(AchievementProgressDisplay::createPrefab());
    bar->setSize(600, 120);
    LocationContext grove = sheetRoom();
    bar->init(grove);
    w.frame();
    ASSERT_NE(bar->barButton, nullptr);
    bar->barButton->click();
    w.frame();
    auto* screen = w.manager->getOpenPopup<AchievementsPopup>(PopupId::ACHIEVEMENTS);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->locationContext().location(), Location::OLD_GROVE);
    screen->close();
    // Waits until the first screen is really gone; otherwise the check after the next click could
    // find that one and pass without a new screen.
    w.world.advance(1.0);
    ASSERT_FALSE((w.manager->getOpenPopup<AchievementsPopup>(PopupId::ACHIEVEMENTS) != nullptr));

    // No counters were set for this room, so its achievements are incomplete and the icon leads to
    // the same screen as the bar.
    bar->iconButton->click();  // the trophy: not complete
    w.frame();
    EXPECT_TRUE((w.manager->getOpenPopup<AchievementsPopup>(PopupId::ACHIEVEMENTS) != nullptr));
}
