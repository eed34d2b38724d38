#include "AppTestFixture.h"

#include "app/GameScenes.h"
#include "app/LoginManager.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

using velmora::system::GameScenes;
using velmora::system::LoadingState;
using velmora::system::LoginManager;

namespace {

// Stands in for the main scene: its arrival is what the hold-back holds back.
class MainSceneMarker : public engine::Object {
public:
    MainSceneMarker() : engine::Object("MainSceneMarker") {}
};

class LoginManagerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        world.registerScene(LoginManager::MAIN_SCENE,
                            [](engine::World& w) { w.instantiate<MainSceneMarker>(); });
    }

    LoginManager* startLoading(LoginManager::Services services) {
        GameScenes::registerLoadingScene(world, std::move(services));
        world.loadScene(GameScenes::LOADING_SCENE);
        // The scene is built at the end of the first frame; the screen's own first frame follows.
        world.advanceFrames(2);
        return LoginManager::instance();
    }

    bool mainSceneIn() const { return world.findObjectOfType<MainSceneMarker>() != nullptr; }

    // Runs frames, checking that the figure never goes back.
    void runFrames(LoginManager* login, int frames) {
        for (int i = 0; i < frames; ++i) {
            const float before = login->currentLoadingPercentage();
            world.advanceFrames(1);
            ASSERT_GE(login->currentLoadingPercentage(), before) << "frame " << world.time().frameCount;
        }
    }
};

}  // namespace

TEST_F(LoginManagerTest, WithoutANetworkEveryStepPassesAndTheMainSceneOpensAtOneHundredPercent) {
    ScriptedLoginServices script;
    LoginManager* login = startLoading(script.services());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->state(), LoadingState::USER);
    EXPECT_EQ(script.identityCalls, 1);
    ASSERT_EQ(script.restores.size(), 1u);
    EXPECT_EQ(login->targetLoadingPercentage(), 0.4f);

    // The figure heads for 40 %, and stays below it while the restore is out.
    runFrames(login, 120);
    EXPECT_FLOAT_EQ(login->currentLoadingPercentage(), 0.4f);
    EXPECT_EQ(login->percentageLabel(), "40%");
    EXPECT_FALSE(mainSceneIn());

    script.restores[0]();
    EXPECT_EQ(login->state(), LoadingState::VERSION);
    EXPECT_FLOAT_EQ(login->targetLoadingPercentage(), 0.7f);
    ASSERT_EQ(script.versionChecks.size(), 1u);
    runFrames(login, 10);
    script.versionChecks[0].second();
    EXPECT_EQ(login->state(), LoadingState::BROADCAST);
    EXPECT_FLOAT_EQ(login->targetLoadingPercentage(), 0.8f);
    ASSERT_EQ(script.broadcastChecks.size(), 1u);
    runFrames(login, 10);
    EXPECT_LT(login->currentLoadingPercentage(), 0.8f);
    script.broadcastChecks[0](std::nullopt);
    EXPECT_EQ(login->state(), LoadingState::SCENE);

    runFrames(login, 120);
    EXPECT_TRUE(mainSceneIn());
    EXPECT_FLOAT_EQ(login->currentLoadingPercentage(), 1.0f);
    EXPECT_EQ(login->percentageLabel(), "100%");
    EXPECT_EQ(login->versionAction(), wire::VersionCheckAction::UP_TO_DATE);
    EXPECT_FALSE(login->broadcast().has_value());
    // The screen survived the scene change and is still up until the root hides it.
    EXPECT_EQ(LoginManager::instance(), login);
    EXPECT_TRUE(login->isShowing());
}

TEST_F(LoginManagerTest, TheMainSceneIsHeldBackUntilTheFigureReachesNinetyNinePercent) {
    LoginManager* login = startLoading(ScriptedLoginServices::offline());
    ASSERT_NE(login, nullptr);
    // Every answer came at once: the sequence is at SCENE within the first frame.
    EXPECT_EQ(login->state(), LoadingState::SCENE);
    ASSERT_NE(login->loadSceneOperation(), nullptr);

    int frames = 0;
    while (!login->loadSceneOperation()->allowSceneActivation() && frames < 600) {
        // Loaded, but not let in while the figure is short of 99 %.
        EXPECT_FALSE(mainSceneIn());
        EXPECT_LT(login->currentLoadingPercentage(), LoginManager::kActivationPercentage);
        world.advanceFrames(1);
        ++frames;
    }
    EXPECT_GT(frames, 5);
    EXPECT_GE(login->currentLoadingPercentage(), LoginManager::kActivationPercentage);
    // The switch happens at the end of the frame that allowed it.
    EXPECT_TRUE(mainSceneIn());
    EXPECT_TRUE(login->loadSceneOperation()->allowSceneActivation());
}

TEST_F(LoginManagerTest, AnswersAreKeptAndALateOrRepeatedAnswerDoesNotSkipAState) {
    ScriptedLoginServices script;
    LoginManager* login = startLoading(script.services());
    ASSERT_NE(login, nullptr);

    script.restores[0]();
    script.restores[0]();  // a second completion must not push VERSION along
    EXPECT_EQ(login->state(), LoadingState::VERSION);
    ASSERT_EQ(script.versionChecks.size(), 1u);

    script.versionChecks[0].first(wire::VersionCheckAction::OFFER_REWARDED_UPDATE);
    EXPECT_EQ(login->state(), LoadingState::BROADCAST);
    script.versionChecks[0].second();  // an error after the answer changes nothing
    EXPECT_EQ(login->state(), LoadingState::BROADCAST);
    EXPECT_EQ(script.broadcastChecks.size(), 1u);

    script.broadcastChecks[0](wire::Broadcast::withGift("Welcome back", 500, 2));
    EXPECT_EQ(login->state(), LoadingState::SCENE);
    script.broadcastChecks[0](std::nullopt);
    EXPECT_EQ(login->versionAction(), wire::VersionCheckAction::OFFER_REWARDED_UPDATE);
    ASSERT_TRUE(login->broadcast().has_value());
    EXPECT_EQ(login->broadcast()->Msg(), "Welcome back");
}

TEST_F(LoginManagerTest, HideFadesOutAfterItsDelayAndCloseDestroysOnlyAHiddenScreen) {
    LoginManager* login = startLoading(ScriptedLoginServices::offline());
    ASSERT_NE(login, nullptr);
    world.advance(1.0);
    ASSERT_TRUE(mainSceneIn());

    login->hide();
    world.advance(LoginManager::kHideDelaySeconds - 0.05);
    EXPECT_TRUE(login->isShowing());
    EXPECT_FLOAT_EQ(login->canvasGroup->alpha(), 1.0f);
    EXPECT_TRUE(login->canvasGroup->blocksRaycasts());
    world.advance(0.1 + LoginManager::kHideFadeSeconds / 2);
    EXPECT_TRUE(login->isShowing());
    EXPECT_FALSE(login->canvasGroup->blocksRaycasts());
    EXPECT_LT(login->canvasGroup->alpha(), 1.0f);

    // Asked to close while still fading: it goes once the fade is over.
    login->close();
    EXPECT_EQ(LoginManager::instance(), login);
    world.advance(LoginManager::kHideFadeSeconds);
    EXPECT_EQ(LoginManager::instance(), nullptr);
}

TEST_F(LoginManagerTest, AHiddenScreenStaysForTheRunWithItsAnswersUntilClosed) {
    LoginManager* login = startLoading(ScriptedLoginServices::offline());
    ASSERT_NE(login, nullptr);
    world.advance(1.0);
    login->hide();
    world.advance(LoginManager::kHideDelaySeconds + LoginManager::kHideFadeSeconds + 0.1);
    EXPECT_FALSE(login->isShowing());
    EXPECT_FALSE(login->canvas->enabled());
    world.advance(10);
    EXPECT_EQ(LoginManager::instance(), login);

    login->close();
    world.advanceFrames(1);
    EXPECT_EQ(LoginManager::instance(), nullptr);
}
