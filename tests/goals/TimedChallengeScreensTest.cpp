/*
 * Runs the timed challenge widgets and popups against a real manager and checks what a player
 * would see: texts, which parts are visible and which screen follows which. A challenge is built
 * as JSON and published, then a widget is attached and either bound or given a frame to start, so
 * what it shows comes from the manager's state. The flow test adds a popup manager and follows an
 * unpaid badge through its reward to the list and the badge screen. The player's level is set by
 * hand, as it locks the buttons and selects conditions.
 */
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "goals/TimeChallengeRewardPopup.h"
#include "goals/TimedChallengeBadgeDisplayItem.h"
#include "goals/TimedChallengeBadgePopup.h"
#include "goals/TimedChallengeButton.h"
#include "goals/TimedChallengeDisplayItem.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengeNavButton.h"
#include "goals/TimedChallengePopup.h"
#include "goals/TimedChallengeProgressContext.h"
#include "profile/UserInfo.h"
#include "ui/PopupTestSupport.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

using engine::Json;
using velmora::data::UserInfo;

namespace {

// Builds three goals of 10 rounds each, with rewards for level 0 only. A minBet of 0 leaves the
// requirement empty. An endMs of 0 gives no condition at all, so there is no time limit and the
// identity is the bare id.
Json challenge(const std::string& id, int minBet, std::int64_t endMs) {
    Json goals = Json::array();
    for (int level = 0; level < 3; ++level)
        goals.push_back({{"eventName", "spin_count"}, {"displayTitle", "Spin {0} Times"}, {"quantity", 10},
                         {"requirementType", minBet > 0 ? "min_bet" : ""}, {"requirementValue", minBet > 0 ? std::to_string(minBet) : ""},
                         {"challengeLevel", level}});
    Json conditions = Json::array();
    // The start is 1 and not 0 because a start of 0 switches off the whole window, its end
    // included. Type -1 admits purchasers as well.
    if (endMs > 0) conditions.push_back({{"id", 1}, {"purchaserType", -1}, {"utcStartAt", 1}, {"utcEndAt", endMs}});
    return {{"conditions", conditions}, {"id", id}, {"displayName", id}, {"displayTarget", std::string(30, 'x')},
            {"goals", goals}, {"rewards", Json::array({{{"itemType", "coins"}, {"quantity", 5000}, {"challengeLevel", 0}},
                                                       {{"itemType", "powerups"}, {"quantity", 3}, {"challengeLevel", 0}}})}};
}

// Gives each test a fresh profile and a manager in its own world. No level is set here, since the
// screens depend on it and each test picks its own.
class TimedChallengeScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserInfo::resetInstance();
        manager = world.instantiate<TimedChallengeManager>();
    }
    void TearDown() override { UserInfo::resetInstance(); }
    void publish(std::vector<Json> list) {
        manager->applyServerList(list);
        manager->finishStartUp();
    }

    // The world is declared after the preferences and the clock so that it is destroyed before
    // them.
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::ManualClock clock{1'700'000'000'000};
    engine::ScopedClock scopedClock{&clock};
    engine::World world;
    TimedChallengeManager* manager = nullptr;
};

}  // namespace

TEST_F(TimedChallengeScreensTest, TheLobbyButtonIsLockedBelowLevelFiveAndAlternatesWithATimer) {
    UserInfo::instance()->setLevel(4);
    // The end lies 5 seconds beyond two full days, so the time left does not fall below two days
    // as soon as a moment passes.
    publish({challenge("spin", 0, clock.nowUtcMs() + (2 * 86'400'000LL + 5000))});
    auto* button = world.sceneRoot()->attach(TimedChallengeButton::createPrefab());
    world.advanceFrames(1);
    EXPECT_TRUE(button->lockOverlay->activeSelf());
    EXPECT_EQ(button->lockText->text(), "Unlock at lvl. 5");

    UserInfo::instance()->setLevel(5);
    manager->checkActiveChallenges(true);
    EXPECT_FALSE(button->lockOverlay->activeSelf()) << "a profile update lifts the lock";
    EXPECT_TRUE(button->timerText->activeSelf());
    EXPECT_EQ(button->timerText->text(), "2 DAYS LEFT");
    EXPECT_TRUE(button->showingTimer());
    // This goes just past the timer's turn, and the 5.3 seconds after it go past the alternate
    // text's turn too.
    world.advance(5.1);
    EXPECT_FALSE(button->showingTimer()) << "the alternate text after the timer's 5 s";
    world.advance(5.3);
    EXPECT_TRUE(button->showingTimer());

    publish({});
    EXPECT_FALSE(button->timerText->activeSelf()) << "no display challenge: the alternate text alone";
}

TEST_F(TimedChallengeScreensTest, TheTableButtonWarnsWhenNoChallengeCountsAtTheBet) {
    UserInfo::instance()->setLevel(5);
    publish({challenge("bet", 500, 0)});
    auto* nav = world.sceneRoot()->attach(TimedChallengeNavButton::createPrefab());
    world.advanceFrames(1);
    EXPECT_TRUE(nav->button->activeSelf());
    // The challenge asks for at least 500, so a bet of 250 counts for nothing and brings the
    // warning, while 500 itself is enough.
    nav->onBetSet(250);
    EXPECT_TRUE(nav->betWarningPanel->activeSelf());
    nav->onBetSet(500);
    EXPECT_FALSE(nav->betWarningPanel->activeSelf());
    // No frame runs before the check, so the button has to react to the level change itself.
    UserInfo::instance()->setLevel(4);
    EXPECT_FALSE(nav->button->activeSelf()) << "hidden while locked";
}

TEST_F(TimedChallengeScreensTest, ACardShowsTheRewardGoalAndAShortenedTarget) {
    UserInfo::instance()->setLevel(5);
    publish({challenge("spin", 0, 0)});
    auto* card = world.sceneRoot()->attach(TimedChallengeDisplayItem::createPrefab());
    card->bind(manager->activeChallenges().front());
    // The card words the goal in its own way: the title sent with it, "Spin {0} Times", is not
    // what shows.
    EXPECT_EQ(card->goalText->text(), "Play 10 Rounds");
    // Of the 30 letters sent, 23 are kept and three dots follow.
    EXPECT_EQ(card->locationText->text(), std::string(23, 'x') + "...");
    EXPECT_TRUE(card->infoButton->activeSelf());
    EXPECT_EQ(card->progressText->text(), "0 / 10");
    EXPECT_FALSE(card->collectButton->activeSelf());
    EXPECT_FALSE(card->timePanel->activeSelf()) << "no end, no time line";
}

// A badge card names its challenge even when the player's identity for it changed since (another
// level band) and falls back to a plain name for a season the server no longer lists.
TEST_F(TimedChallengeScreensTest, ABadgeCardNamesItsChallengeUnderAnyOfItsConditions) {
    // Level 7 is outside the first band, 1 to 5, and inside the second, 6 to 99, so the current
    // identity is spin2.
    UserInfo::instance()->setLevel(7);
    Json banded = challenge("spin", 0, 0);
    banded["displayName"] = "Spin Fever";
    banded["conditions"] =
        Json::array({{{"id", 1}, {"minLevel", 1}, {"maxLevel", 5}, {"purchaserType", -1}},
                     {{"id", 2}, {"minLevel", 6}, {"maxLevel", 99}, {"purchaserType", -1}}});
    publish({banded});
    ASSERT_EQ(manager->activeChallenges().size(), 1u);
    ASSERT_EQ(manager->activeChallenges().front()->Id(), "spin2");
    struct Case {
        const char* record;
        const char* name;
    } cases[] = {
        {"spin2", "Spin Fever"},  // the current identity
        {"spin1", "Spin Fever"},  // earned at level 5, before the band changed
        {"spin3", TimedChallengeBadgeDisplayItem::kPastChallengeName},
        {"spring1", TimedChallengeBadgeDisplayItem::kPastChallengeName},
        {"winter7", TimedChallengeBadgeDisplayItem::kPastChallengeName},
    };
    // A record holds only the joined identity, so a name is found when the base id plus the id of
    // one of its listed conditions gives the same text. spin3 finds none although "spin" is
    // listed, because no condition has the id 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto record = std::make_shared<TimedChallengeProgressContext>(c.record);
        record->setBadgeLevel(3);
        auto* card = world.sceneRoot()->attach(TimedChallengeBadgeDisplayItem::createPrefab());
        card->bind(record);
        EXPECT_EQ(card->nameText->text(), c.name);
        card->destroy();
    }
}

TEST(TimedChallengeScreenFlowTest, APendingBadgeIsPaidBeforeTheListAndTheBadgeScreenLeadsBackToIt) {
    using velmora::system::PopupId;
    PopupWorld w;
    engine::ManualClock clock{1'700'000'000'000};
    engine::ScopedClock scopedClock{&clock};
    UserInfo::instance()->setLevel(5);
    auto* manager = w.world.instantiate<TimedChallengeManager>();
    w.frame();
    manager->applyServerList({challenge("spin", 0, 0), challenge("later", 0, 0)});
    manager->finishStartUp();
    // Setting the level directly makes a badge that is earned but not paid, without a round being
    // played.
    manager->getOrCreateProgressById("later")->setBadgeLevel(1);
    const int coins = UserInfo::instance()->Coins();
    auto open = [&](PopupId id) { return w.manager->isPopupOpenAndActive(id); };

    // Asked for the list with a badge unpaid: the badge's reward shows instead.
    TimedChallengePopup::open();
    w.world.advance(0.5);
    EXPECT_FALSE(open(PopupId::TIMED_CHALLENGE));
    auto* reward = w.manager->getOpenPopup<TimeChallengeRewardPopup>(PopupId::REWARDS_TIMED_CHALLENGE);
    ASSERT_NE(reward, nullptr);
    // The first click comes too early and must do nothing. After 2.5 seconds the reward is ready,
    // and of the two clicks made then only one may pay.
    reward->onCollectClick();
    EXPECT_EQ(UserInfo::instance()->Coins(), coins) << "nothing is paid before the badge has landed";
    w.world.advance(2.5);
    ASSERT_TRUE(reward->rewardReady());
    reward->onCollectClick();
    reward->onCollectClick();
    // Badge level 1 is paid from the rewards marked challengeLevel 0, here 5,000 coins.
    EXPECT_EQ(UserInfo::instance()->Coins(), coins + 5000) << "paid once";
    EXPECT_EQ(manager->getOrCreateProgressById("later")->collectedBadgeLevel(), 1);
    w.world.advance(1.0);
    EXPECT_FALSE(open(PopupId::REWARDS_TIMED_CHALLENGE));
    ASSERT_TRUE(open(PopupId::TIMED_CHALLENGE)) << "the list follows the reward";
    // The challenge just paid becomes the displayed one, although "spin" comes first in the list.
    EXPECT_EQ(manager->currentDisplayId(), "later");

    // The badge screen opened from the list returns to it, unless everything is being closed.
    auto* list = w.manager->getOpenPopup<TimedChallengePopup>(PopupId::TIMED_CHALLENGE);
    list->onBadgeClick();
    w.world.advance(0.5);
    auto* badges = w.manager->getOpenPopup<TimedChallengeBadgePopup>(PopupId::TIMED_CHALLENGE_BADGES);
    ASSERT_NE(badges, nullptr);
    badges->close();
    w.world.advance(1.0);
    EXPECT_TRUE(open(PopupId::TIMED_CHALLENGE));
    EXPECT_FALSE(open(PopupId::TIMED_CHALLENGE_BADGES));
    // Opened so that closing it would normally lead back to the list. Closing everything has to
    // override that, or the list would open again behind it.
    TimedChallengeBadgePopup::open(true);
    w.world.advance(0.5);
    w.manager->closeAll();
    w.world.advance(1.0);
    EXPECT_FALSE(open(PopupId::TIMED_CHALLENGE));
    EXPECT_FALSE(open(PopupId::TIMED_CHALLENGE_BADGES));
}

TEST_F(TimedChallengeScreensTest, GoToLocationOffersOnlyUnlockedTargetsAndStartsTheTableThere) {
    using velmora::system::MainGame;
    velmora::system::MainGame::Content content;
    // The last number is the level that unlocks a location, so at level 5 Classic and Frontier are
    // open and Omega Centauri is not.
    content.locations = {LocationContext("Classic", Location::CLASSIC, 1), LocationContext("Frontier", Location::FRONTIER, 3),
                         LocationContext("Omega Centauri", Location::OMEGA_CENTAURI, 7)};
    auto* game = world.instantiate<MainGame>(std::move(content));
    UserInfo::instance()->setLevel(5);
    struct Case {
        const char* targets;
        bool offered;
    } cases[] = {
        {"Omega Centauri", false},  // locked at level 5
        {"", false},                // counts everywhere, but names no room to go to
        {"Classic and Omega Centauri", true},
    };
    // The offered case has to come last: it starts a game and the state then stays IN_GAME, so a
    // later case that expects no start would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        Json json = challenge("go", 0, 0);
        json["targets"] = c.targets;
        publish({json});
        auto* card = world.sceneRoot()->attach(TimedChallengeDisplayItem::createPrefab());
        card->bind(manager->activeChallenges().front());
        EXPECT_EQ(card->goButton->activeSelf(), c.offered);
        // The handler is called even when the button is hidden, which shows that it starts nothing
        // without an unlocked target.
        card->onGoClick();
        EXPECT_EQ(game->state() == velmora::system::GameState::IN_GAME, c.offered);
        if (c.offered) {
            // Two rooms are named, but only Classic is open at level 5, so that is the one entered
            // and remembered.
            EXPECT_EQ(prefs.getInt(MainGame::LAST_LOCATION_KEY), static_cast<int>(Location::CLASSIC));
        }
        card->destroy();
        world.advanceFrames(1);
    }
    // The sound settings source is static and would outlive this test's world, so it is cleared
    // for the tests that follow.
    SoundManager::clearSettingsSource();
}
