#include "AppTestFixture.h"

#include "app/LoginManager.h"
#include "engine/platform/FakeHttpClient.h"
#include "engine/widgets/Label.h"
#include "online/BroadcastPopup.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"

#include <gtest/gtest.h>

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
        BroadcastPopup::clearQueue();
        world.registerScene(LoginManager::MAIN_SCENE, [](engine::World&) {});
        http = std::make_unique<engine::FakeHttpClient>(world.dispatcher());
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
        LoginManager::Services services = ScriptedLoginServices::offline();
        services.checkVersion = [action](std::function<void(wire::VersionCheckAction)> ok,
                                         std::function<void()>) { ok(action); };
        services.getBroadcast = [broadcast](std::function<void(std::optional<wire::Broadcast>)> done) {
            done(broadcast);
        };
        world.add(LoginManager::createPrefab(services));
        world.advanceFrames(2);
        user().finalizeLogin();
        chain().StateChangedEvent.add([this](State state) { steps.push_back(state); });
    }

    PostLoginManager& chain() { return *PostLoginManager::instance(); }

    // Copies of the profile sent to the server.
    std::vector<std::string> profilesSent() const {
        std::vector<std::string> bodies;
        for (const auto& sent : http->requests()) {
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
    EXPECT_EQ(steps.size(), 6u);
}

TEST_F(PostLoginManagerTest, TheLoginBroadcastIsShownCreditedSavedToTheServerAndWaitedFor) {
    loadingCollected(wire::Broadcast::withGift("Thanks for playing", 250, 1));
    const int coins = user().Coins();
    const int powerups = user().Powerups();
    const std::size_t sentBefore = profilesSent().size();
    chain().Execute();
    world.advance(1);
    auto* popup = popups->getOpenPopup<BroadcastPopup>(PopupId::BROADCAST);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(chain().state(), State::BROADCASTS_CHECK);
    EXPECT_EQ(user().Coins(), coins + 250);
    EXPECT_EQ(user().Powerups(), powerups + 1);
    // The credit was saved at once, on the device and to the server.
    const std::string credited = "\"coins\":" + std::to_string(coins + 250);
    EXPECT_NE(prefs.getString(velmora::data::UserInfo::kUserInfoKey).find(credited), std::string::npos);
    ASSERT_EQ(profilesSent().size(), sentBefore + 1);
    EXPECT_NE(profilesSent().back().find(credited), std::string::npos);

    world.advance(3);
    EXPECT_EQ(chain().state(), State::BROADCASTS_CHECK);
    popup->onCloseClick();
    world.advance(2);
    EXPECT_TRUE(chain().Complete());
    EXPECT_EQ(user().Coins(), coins + 250);
}

TEST_F(PostLoginManagerTest, AnOwedUpdateRewardIsClaimedThroughTheMessageBoxOncePerConfirmation) {
    loadingCollected(std::nullopt);
    user().setAchievement(PostLoginManager::kRewardedUpdateStat, 1);
    const int coins = user().Coins();
    chain().Execute();
    world.advance(1);
    auto* box = popups->getOpenPopup<ErrorPopup>(PopupId::ERROR);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->titleText->text(), "New Version!");
    EXPECT_EQ(chain().state(), State::VERSION_CHECK);
    box->onConfirmClick();
    world.advance(2);
    EXPECT_EQ(user().Coins(), coins + PostLoginManager::kRewardedUpdateCoins);
    EXPECT_TRUE(chain().Complete());
}

TEST_F(PostLoginManagerTest, UpdateAnswersPassWithoutAPrompt) {
    for (wire::VersionCheckAction action :
         {wire::VersionCheckAction::FORCE_UPDATE, wire::VersionCheckAction::RECOMMEND_UPDATE,
          wire::VersionCheckAction::OFFER_REWARDED_UPDATE}) {
        SCOPED_TRACE(wire::toString(action));
        PostLoginManager::resetInstance();
        if (LoginManager* previous = LoginManager::instance()) previous->destroy();
        world.advanceFrames(1);
        steps.clear();
        loadingCollected(std::nullopt, action);
        // The reward is only claimed when the player is up to date.
        user().setAchievement(PostLoginManager::kRewardedUpdateStat, 1);
        chain().Execute();
        world.advance(2);
        EXPECT_TRUE(chain().Complete());
        EXPECT_TRUE(popups->openPopups().empty());
    }
}
