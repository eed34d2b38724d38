/*
 * Tells the world how to build each of the two scenes. Both functions only hand over a factory;
 * the objects appear when the world runs it for that scene's name. The data for each scene is
 * moved into its factory, which keeps it between runs.
 */
#include "app/GameScenes.h"

#include "engine/World.h"
#include "goals/TimedChallengeManager.h"
#include "hud/NotificationManager.h"
#include "online/CacheManager.h"
#include "online/MessageManager.h"
#include "online/UUIDManager.h"
#include "store/AdManager.h"
#include "store/AnalyticsUploader.h"
#include "ui/PopupManager.h"
#include "util/SoundBank.h"
#include "util/SoundManager.h"

#include <memory>

namespace velmora::system {

void GameScenes::registerLoadingScene(engine::World& world, LoginManager::Services services) {
    world.registerScene(LOADING_SCENE, [services = std::move(services)](engine::World& w) {
        // The USER state looks up UUIDManager::instance(), so the object is created ahead of the
        // loading screen.
        w.instantiate<UUIDManager>();
        w.add(LoginManager::createPrefab(services));
    });
}

void GameScenes::registerMainScene(engine::World& world, MainGame::Content content,
                                   std::vector<PopupContext> popups) {
    world.registerScene(MAIN_SCENE,
                        [content = std::move(content), popups = std::move(popups)](engine::World& w) {
                            // The lambda is not mutable, so content and popups stay as they were
                            // and the scene can be built again from the same data.
                            auto* game = w.instantiate<MainGame>(content);
                            // The root and the popup layer cover the whole canvas, so that what they
                            // hold can anchor to the screen's edges.
                            game->stretchToParent();
                            // Sounds play by their clip names; the host's audio knows how each sounds.
                            auto* sounds = game->addChild<SoundManager>();
                            sounds->sounds = SoundBank::clipNames();
                            game->addChild<MessageManager>();
                            game->addChild<CacheManager>();
                            game->addChild<TimedChallengeManager>();
                            game->addChild<AdManager>();
                            game->addChild<AnalyticsUploader>();
                            game->addChild<NotificationManager>()->stretchToParent();
                            // An empty list selects the constructor without arguments, so it
                            // cannot be used to ask for no popups at all.
                            PopupManager* popupLayer = popups.empty() ? game->addChild<PopupManager>()
                                                                      : game->addChild<PopupManager>(popups);
                            popupLayer->stretchToParent();
                        });
}

}  // namespace velmora::system
