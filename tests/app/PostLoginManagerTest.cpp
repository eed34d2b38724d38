/*
 * Drives the chain of steps that runs after login: version check, broadcasts, what's new, email
 * reminder and daily goals. loadingCollected() plays the part of the loading screen, handing over
 * a scripted version answer and broadcast, finishing the login and recording each state the chain
 * enters. A test then calls Execute(), lets time pass, and looks at the open popup and at the step
 * the chain is waiting in; closing or confirming the popup lets it go on. The chain, the profile,
 * the popup manager and the broadcast queue are shared objects, so cases that loop reset them
 * first.
 */
#include "AppTestFixture.h"

#include "app/LoginManager.h"
#include "app/UpdatePromptPopup.h"
#include "app/UpdateSnooze.h"
#include "ui/AnimatedPopup.h"
#include "engine/platform/FakeHttpClient.h"
#include "engine/widgets/Label.h"
#include "online/BroadcastPopup.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"

#include <gtest/gtest.h>

#include <algorithm>

using velmora::system::ErrorPopup;
using velmora::system::LoginManager;
using velmora::system::PopupId;
using velmora::system::PopupManager;
using velmora::system::PostLoginManager;
using State = PostLoginManager::State;

namespace {

// The chain after a loading screen that collected `broadcast` and `action`.
class PostLoginManagerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The queue is static and would otherwise carry a broadcast from one test into the next.
        BroadcastPopup::clearQueue();
        // The loading screen changes to this scene by name. An empty one lets that succeed without
        // building the real game, which is also why the popup manager is made by hand below.
        world.registerScene(LoginManager::MAIN_SCENE, [](engine::World&) {});
        http = std::make_unique<engine::FakeHttpClient>(world.dispatcher());
        // Every request fails, but the client still records it, and profilesSent() reads that
        // record.
        http->setHandler(
            [](const engine::HttpRequest&) { return engine::FakeHttpClient::failed("offline"); });
        VelmoraWebServices::instance()->setHttpClient(http.get());
        popups = world.instantiate<PopupManager>();
        // The loading screen's scene change must not take it.
        world.dontDestroyOnLoad(popups);
    }
    void TearDown() override {
        BroadcastPopup::clearQueue();
        AppTest::TearDown();
    }

    void loadingCollected(std::optional<wire::Broadcast> broadcast,
                          wire::VersionCheckAction action = wire::VersionCheckAction::UP_TO_DATE) {
        // Starts from the offline services and replaces only the two answers the chain depends on.
        // Both callbacks answer at once, and they capture by value because they are called after
        // this function's arguments could be gone.
        LoginManager::Services services = ScriptedLoginServices::offline();
        services.checkVersion = [action](std::function<void(wire::VersionCheckAction)> ok,
                                         std::function<void()>) { ok(action); };
        services.getBroadcast = [broadcast](std::function<void(std::optional<wire::Broadcast>)> done) {
            done(broadcast);
        };
        world.add(LoginManager::createPrefab(services));
        world.advanceFrames(2);
        // There is no MainGame here to finish the login, so the fixture does it before the chain
        // may run.
        user().finalizeLogin();
        // Listens to the chain that exists now. A test that replaces the chain with
        // resetInstance() must do so before calling this, or the new one goes unrecorded.
        chain().StateChangedEvent.add([this](State state) { steps.push_back(state); });
    }

    // Fetched on each use, since some tests replace the instance and a kept reference would still
    // mean the old one.
    PostLoginManager& chain() { return *PostLoginManager::instance(); }

    // Copies of the profile sent to the server.
    std::vector<std::string> profilesSent() const {
        std::vector<std::string> bodies;
        for (const auto& sent : http->requests()) {
            // Other traffic is recorded too; only a PUT to a user's address carries the profile.
            // Bodies stay in sending order, so back() is the latest.
            if (sent.request.method == "PUT" && sent.request.url.find("/users/") != std::string::npos)
                bodies.push_back(sent.request.body);
        }
        return bodies;
    }

    std::unique_ptr<engine::FakeHttpClient> http;
    PopupManager* popups = nullptr;
    std::vector<State> steps;
};

}  // namespace

TEST_F(PostLoginManagerTest, WithNothingCollectedTheChainWalksEveryStepOnceAndEnds) {
    loadingCollected(std::nullopt);
    chain().Execute();
    // The second call must change nothing: the list below holds each step once.
    chain().Execute();
    world.advance(2);
    EXPECT_TRUE(chain().Complete());
    EXPECT_EQ(steps,
              (std::vector<State>{State::VERSION_CHECK, State::BROADCASTS_CHECK, State::WHATS_NEW_POPUP,
                                  State::EMAIL_REMINDER_POPUP, State::DAILYGOALS_CHECK, State::COMPLETE}));
    EXPECT_TRUE(popups->openPopups().empty());

    // Once complete, popups closing no longer move it.
    ErrorPopup::showMessage("Title", "Text");
    world.advanceFrames(2);
    popups->closeAll();
    world.advance(1);
    // The five steps and COMPLETE, with nothing added by the popup that closed afterwards.
    EXPECT_EQ(steps.size(), 6u);
}

TEST_F(PostLoginManagerTest, TheLoginBroadcastIsShownCreditedSavedToTheServerAndWaitedFor) {
    loadingCollected(wire::Broadcast::withGift("Thanks for playing", 250, 1));
    const int coins = user().Coins();
    const int powerups = user().Powerups();
    // The login may already have sent the profile, so only the difference is checked.
    const std::size_t sentBefore = profilesSent().size();
    chain().Execute();
    world.advance(1);
    auto* popup = popups->getOpenPopup<BroadcastPopup>(PopupId::BROADCAST);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(chain().state(), State::BROADCASTS_CHECK);
    // The gift is credited when the popup is shown, not when it is closed. The last line of the
    // test makes sure that closing does not credit it again.
    EXPECT_EQ(user().Coins(), coins + 250);
    EXPECT_EQ(user().Powerups(), powerups + 1);
    // The credit was saved at once, on the device and to the server.
    const std::string credited = "\"coins\":" + std::to_string(coins + 250);
    EXPECT_NE(prefs.getString(velmora::data::UserInfo::kUserInfoKey).find(credited), std::string::npos);
    ASSERT_EQ(profilesSent().size(), sentBefore + 1);
    EXPECT_NE(profilesSent().back().find(credited), std::string::npos);

    // Time alone does not move the chain on; it stays in this step until the popup is closed.
    world.advance(3);
    EXPECT_EQ(chain().state(), State::BROADCASTS_CHECK);
    popup->onCloseClick();
    world.advance(2);
    EXPECT_TRUE(chain().Complete());
    EXPECT_EQ(user().Coins(), coins + 250);
}

TEST_F(PostLoginManagerTest, AnOwedUpdateRewardIsClaimedThroughTheMessageBoxOncePerConfirmation) {
    loadingCollected(std::nullopt);
    // A value of 1 marks the reward for an update as still owed.
    user().setAchievement(PostLoginManager::kRewardedUpdateStat, 1);
    const int coins = user().Coins();
    chain().Execute();
    world.advance(1);
    // ErrorPopup doubles as a plain message box, so it is found under PopupId::ERROR although
    // nothing has failed.
    auto* box = popups->getOpenPopup<ErrorPopup>(PopupId::ERROR);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->titleText->text(), "New Version!");
    EXPECT_EQ(chain().state(), State::VERSION_CHECK);
    box->onConfirmClick();
    world.advance(2);
    // Confirming pays the reward exactly once and lets the waiting chain finish.
    EXPECT_EQ(user().Coins(), coins + PostLoginManager::kRewardedUpdateCoins);
    EXPECT_TRUE(chain().Complete());
}

TEST_F(PostLoginManagerTest, UpdateAnswersPromptUnlessRequiredOrSnoozed) {
    using velmora::system::UpdatePromptPopup;
    using velmora::system::UpdateSnooze;
    const std::int64_t day = 24LL * 3600 * 1000;
    struct Case {
        // The type counts only in rows that expect a prompt; the others leave the loop before it
        // is read.
        wire::VersionCheckAction action;
        // Milliseconds since the prompt was last closed; -1: never.
        std::int64_t closedAgo;
        bool prompt;
        UpdatePromptPopup::UpdateType type;
    };
    // The snooze lasts three days, with the end outside it. Closed 3 * day - 3600 * 1000 ms ago,
    // which is 71 hours, the prompt stays away; at exactly 72 hours it is back. FORCE_UPDATE opens
    // no popup at this point, and the chain runs through.
    const Case cases[] = {
        {wire::VersionCheckAction::FORCE_UPDATE, -1, false, UpdatePromptPopup::UpdateType::FORCE},
        {wire::VersionCheckAction::RECOMMEND_UPDATE, -1, true, UpdatePromptPopup::UpdateType::PROMPT},
        {wire::VersionCheckAction::OFFER_REWARDED_UPDATE, -1, true, UpdatePromptPopup::UpdateType::REWARDED},
        {wire::VersionCheckAction::RECOMMEND_UPDATE, 3 * day - 3600 * 1000, false, UpdatePromptPopup::UpdateType::PROMPT},
        {wire::VersionCheckAction::RECOMMEND_UPDATE, 3 * day, true, UpdatePromptPopup::UpdateType::PROMPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(wire::toString(c.action)) + " closed " + std::to_string(c.closedAgo) + " ms ago");
        // Each case needs a new chain, a new loading screen and no popup left open. The steps are
        // cleared as well, because COMPLETE is counted per case at the end.
        PostLoginManager::resetInstance();
        if (LoginManager* previous = LoginManager::instance()) previous->destroy();
        popups->closeAll();
        world.advance(1);
        steps.clear();
        // The previous case may have stored a snooze when its prompt was closed; left in place, it
        // could silence this one.
        prefs.deleteAll();
        if (c.closedAgo >= 0)
            prefs.setString(UpdatePromptPopup::SNOOZE_DATE_KEY,
                            UpdateSnooze::format(engine::DateTime::utc(clock.nowUtcMs() - c.closedAgo).toLocal()));
        loadingCollected(std::nullopt, c.action);
        // The reward is only claimed when the player is up to date.
        user().setAchievement(PostLoginManager::kRewardedUpdateStat, 1);
        chain().Execute();
        world.advance(2);
        auto* prompt = popups->getOpenPopup<UpdatePromptPopup>(PopupId::UPDATE_PROMPT);
        // Having no popup open also shows that the owed reward was not offered, even though its
        // stat is set.
        if (!c.prompt) {
            EXPECT_TRUE(chain().Complete());
            EXPECT_TRUE(popups->openPopups().empty());
            continue;
        }
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->updateType(), c.type);
        EXPECT_TRUE(prompt->_promptContainer->activeSelf() == (c.type == UpdatePromptPopup::UpdateType::PROMPT));
        EXPECT_TRUE(prompt->_rewardedContainer->activeSelf() == (c.type == UpdatePromptPopup::UpdateType::REWARDED));
        EXPECT_EQ(chain().state(), State::VERSION_CHECK);
        // Closed twice on purpose. The second call must not push the chain forward again, which
        // the count of COMPLETE below confirms.
        prompt->close();
        prompt->close();
        world.advance(2);
        EXPECT_TRUE(chain().Complete());
        // The close started a snooze of now.
        EXPECT_TRUE(UpdateSnooze::isSnoozed(prefs.getString(UpdatePromptPopup::SNOOZE_DATE_KEY), clock.localNow()));
        EXPECT_EQ(std::count(steps.begin(), steps.end(), State::COMPLETE), 1);
    }
}

TEST(UpdateSnoozeTest, UnreadableOrImpossibleDatesDoNotSnooze) {
    using velmora::system::UpdateSnooze;
    const engine::DateTime now = engine::DateTime::utc(1'800'000'000'000LL).toLocal();
    // No time has passed yet, and that already counts as snoozed. It also shows that format()
    // writes text which can be read back.
    EXPECT_TRUE(UpdateSnooze::isSnoozed(UpdateSnooze::format(now), now));
    // Only a real date, one space and a time with seconds are accepted. The list tries 31
    // February, month 13, missing seconds, a "T" in place of the space, hour 24 and a leading
    // space, besides text that is no date at all.
    for (const char* text : {"", "yesterday", "2026-02-31 10:00:00", "2026-13-01 10:00:00", "2026-12-24 10:00",
                             "2026-12-24T10:00:00", "2026-12-24 24:00:00", " 2026-12-24 10:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(UpdateSnooze::parse(text).has_value());
        EXPECT_FALSE(UpdateSnooze::isSnoozed(text, now));
    }
    // A snooze written in the future (the clock was set back) still ends three days after it.
    EXPECT_TRUE(UpdateSnooze::isSnoozed(UpdateSnooze::format(now.addMs(3600 * 1000)), now));
}

TEST_F(PostLoginManagerTest, TheEmailStepShowsTheSaveReminderOrTheOptInPromptByLevelLoginsAndMonth) {
    // Taken from the test's clock, so the rows hold in whatever month that clock is set to.
    const int month = clock.localNow().calendar().month;
    struct Case {
        int level;
        int logins;
        const char* email;
        int optDate;  // -1: absent
        bool optIn;
        PopupId expected;  // ERROR: none
    };
    // At level 10 with 30 logins, a missing email brings the save reminder and a known one the
    // opt-in prompt. At 31 logins the opt-in prompt comes even without an email, unless the stored
    // month is the current one or the player has opted in. Level 9 shows nothing. The expression
    // month % 12 + 1 is the following month and wraps: 6 gives 7, 12 gives 1.
    const Case cases[] = {
        {10, 30, "", -1, false, PopupId::SAVE_REMINDER},
        {10, 30, "a@b.co", -1, false, PopupId::OPT_IN},
        {10, 31, "", -1, false, PopupId::OPT_IN},
        {10, 31, "", month, false, PopupId::ERROR},
        {10, 31, "", month % 12 + 1, false, PopupId::OPT_IN},
        {10, 31, "a@b.co", -1, true, PopupId::ERROR},
        {9, 30, "", -1, false, PopupId::ERROR},
        {9, 31, "", -1, false, PopupId::ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " logins " << c.logins << " email '" << c.email
                                        << "' optDate " << c.optDate << " optIn " << c.optIn);
        PostLoginManager::resetInstance();
        if (LoginManager* previous = LoginManager::instance()) previous->destroy();
        popups->closeAll();
        world.advance(1);
        // Must come before the two keys below are written, or it would wipe them.
        prefs.deleteAll();
        if (c.optDate >= 0) prefs.setInt(PostLoginManager::kOptDateKey, c.optDate);
        // Starts at 0, so the 1 expected later can only have been written by the prompt step.
        prefs.setInt(PostLoginManager::kHasApprovedAdsKey, 0);
        loadingCollected(std::nullopt);
        // Set after the login has been finished, so that finishing it cannot change the login
        // count the row asks for, and before Execute() so that the chain sees these values.
        user().setLevel(c.level);
        user().setLogins(c.logins);
        user().setEmail(c.email);
        user().setOptIn(c.optIn);
        chain().Execute();
        world.advance(2);
        const std::vector<velmora::system::Popup*> open = popups->openPopups();
        if (c.expected == PopupId::ERROR) {
            EXPECT_TRUE(open.empty());
            EXPECT_TRUE(chain().Complete());
            // A step that shows nothing leaves the stored month as it was; where the key was
            // absent, the default of -1 matches the row.
            EXPECT_EQ(prefs.getInt(PostLoginManager::kOptDateKey, -1), c.optDate);
            continue;
        }
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open.front()->popupId(), static_cast<int>(c.expected));
        EXPECT_EQ(chain().state(), State::EMAIL_REMINDER_POPUP);
        if (c.expected == PopupId::OPT_IN) {
            // Written before the prompt showed, so a kill while it is up cannot bring it back this month.
            EXPECT_EQ(prefs.getInt(PostLoginManager::kOptDateKey, -1), month);
            EXPECT_EQ(prefs.getInt(PostLoginManager::kHasApprovedAdsKey, -1), 1);
        } else {
            // The save reminder does not use up the month, so the opt-in prompt can still come
            // later in it.
            EXPECT_EQ(prefs.getInt(PostLoginManager::kOptDateKey, -1), c.optDate);
        }
        // The manager lists plain Popup pointers. Both popups expected here are animated ones, and
        // this type gives the close() that works for either.
        auto* animated = dynamic_cast<velmora::system::AnimatedPopup*>(open.front());
        ASSERT_NE(animated, nullptr);
        animated->close();
        world.advance(2);
        EXPECT_TRUE(chain().Complete());
    }
}
