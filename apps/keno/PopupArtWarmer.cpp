/*
 * Walks the popup manager's popups and then the bonus games, one layout a call, and keeps a raster
 * plan for each under its layout path. Two cursors remember how far the walk has come, and a
 * change of size starts it over. The asset loader's load-requested event looks the path up in the
 * same plans and has the renderer prefetch what it finds. Popup art is also warmed at once, while
 * a bonus game's is only planned.
 */
#include "PopupArtWarmer.h"

#include "app/UpdatePromptPopup.h"
#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/host/Renderer.h"
#include "engine/widgets/Image.h"
#include "goals/DailyGoalsPopup.h"
#include "goals/TimeChallengeRewardPopup.h"
#include "goals/TimedChallengeBadgePopup.h"
#include "goals/TimedChallengePopup.h"
#include "hud/HowToPlayPopup.h"
#include "hud/LevelUpPopup.h"
#include "hud/SettingsPopup.h"
#include "locations/AchievementLevelUpPopup.h"
#include "locations/AchievementsPopup.h"
#include "locations/minigames/MiniGame.h"
#include "online/BroadcastPopup.h"
#include "online/MessageManagerNotifPopup.h"
#include "online/OptInPopup.h"
#include "online/RaterPopup.h"
#include "online/SaveReminderPopup.h"
#include "online/SupportCenterPopup.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/GiftPopup.h"
#include "rewards/PiggyPopup.h"
#include "rewards/RewardPopup.h"
#include "store/OutOfPopup.h"
#include "store/StorePopup.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupManager.h"

#include <memory>
#include <string>

namespace {

// Each popup registers its layout when it first opens; the warmer needs them all at once.
void registerEveryPopup() {
    // A popup may have been opened before the warmer got here, so each layout is registered only
    // if its path is still unknown. A new popup needs a line here too: warmNext passes over a path
    // the assets do not have, and its art would not be made ahead.
    engine::Assets& assets = engine::Assets::instance();
    if (!assets.has(LevelUpPopup::kPrefabPath)) LevelUpPopup::registerPrefab();
    if (!assets.has(SettingsPopup::kPrefabPath)) SettingsPopup::registerPrefab();
    if (!assets.has(HowToPlayPopup::kPrefabPath)) HowToPlayPopup::registerPrefab();
    if (!assets.has(velmora::system::ErrorPopup::kPrefabPath)) velmora::system::ErrorPopup::registerPrefab();
    if (!assets.has(TimedChallengePopup::kPrefabPath)) TimedChallengePopup::registerPrefab();
    if (!assets.has(TimeChallengeRewardPopup::kPrefabPath)) TimeChallengeRewardPopup::registerPrefab();
    if (!assets.has(DailyGoalsPopup::kPrefabPath)) DailyGoalsPopup::registerPrefab();
    if (!assets.has(TimedChallengeBadgePopup::kPrefabPath)) TimedChallengeBadgePopup::registerPrefab();
    if (!assets.has(AchievementsPopup::kPrefabPath)) AchievementsPopup::registerPrefab();
    if (!assets.has(AchievementLevelUpPopup::kPrefabPath)) AchievementLevelUpPopup::registerPrefab();
    if (!assets.has(velmora::system::UpdatePromptPopup::kPrefabPath))
        velmora::system::UpdatePromptPopup::registerPrefab();
    if (!assets.has(BonusWheelPopup::kPrefabPath)) BonusWheelPopup::registerPrefab();
    if (!assets.has(RewardPopup::kPrefabPath)) RewardPopup::registerPrefab();
    if (!assets.has(CollectRewardPopup::kPrefabPath)) CollectRewardPopup::registerPrefab();
    if (!assets.has(PiggyPopup::kPrefabPath)) PiggyPopup::registerPrefab();
    if (!assets.has(GiftPopup::kPrefabPath)) GiftPopup::registerPrefab();
    if (!assets.has(SaveReminderPopup::kPrefabPath)) SaveReminderPopup::registerPrefab();
    if (!assets.has(OptInPopup::kPrefabPath)) OptInPopup::registerPrefab();
    if (!assets.has(SupportCenterPopup::kPrefabPath)) SupportCenterPopup::registerPrefab();
    if (!assets.has(BroadcastPopup::kPrefabPath)) BroadcastPopup::registerPrefab();
    if (!assets.has(MessageManagerNotifPopup::kPrefabPath)) MessageManagerNotifPopup::registerPrefab();
    if (!assets.has(RaterPopup::kPrefabPath)) RaterPopup::registerPrefab();
    if (!assets.has(OutOfPopup::kPrefabPath)) OutOfPopup::registerPrefab();
    if (!assets.has(StorePopup::kPrefabPath)) StorePopup::registerPrefab();
}

}  // namespace

// The callback uses this, _plans and _renderer. The connection is declared last in the class and
// so is destroyed first, while the plans still exist. The renderer is held by reference and has to
// outlive the warmer.
PopupArtWarmer::PopupArtWarmer(const engine::Renderer& renderer)
    : _renderer(renderer),
      _loadRequested(engine::Assets::instance().LoadRequestedEvent, [this](const std::string& path) {
          // A path without a plan is normal and ignored: it has not been reached yet, or a change
          // of size has just cleared the plans.
          auto it = _plans.find(path);
          if (it != _plans.end()) _renderer.prefetch(it->second);
      }) {}

bool PopupArtWarmer::warmNext(int width, int height) {
    const velmora::system::PopupManager* manager = velmora::system::PopupManager::instance();
    // True without any progress: the popups are still to be seen, so the caller has to ask again.
    if (manager == nullptr) return true;
    // The stored size starts at 0 by 0, so the first call with a real size comes through here as
    // well.
    if (width != _width || height != _height) {
        // What was learnt is for another size.
        _width = width;
        _height = height;
        _next = 0;
        _nextGame = 0;
        _plans.clear();
    }
    // The cursor leaves 0 with the first popup looked at, so this runs at the start of a pass and
    // not on each call.
    if (_next == 0) registerEveryPopup();
    const auto& popups = manager->popups();
    while (_next < popups.size()) {
        // The cursor moves on before the tests, so a popup that is skipped is not tried again in
        // this pass. Skipped ones cost no call: the loop goes on until one layout has been built.
        // Popups that share a layout are planned once.
        const std::string& path = popups[_next++].filePath();
        if (path.empty() || !engine::Assets::instance().has(path) || _plans.count(path) != 0) continue;
        std::unique_ptr<engine::Object> layout = engine::Assets::instance().build(path);
        if (!layout) continue;
        // Same size, scale and place as the manager the popup opens under, so its art and text come
        // out at the pixel sizes (and text at the pixel phases) the open popup draws.
        engine::Object standIn("PopupArtStandIn");
        const engine::Affine m = manager->localToWorld();
        standIn.setSize(manager->rectSize());
        standIn.setPivot(manager->pivot());
        standIn.setLocalPosition(m.tx, m.ty);
        standIn.setLocalScale(engine::Vec3{m.a, m.d, 1});
        standIn.attachChild(std::move(layout));
        _plans[path] = _renderer.plan(standIn, width, height);
        _renderer.warm(standIn, width, height);
        return true;
    }
    auto bonusGames = [] {
        std::vector<std::string> games;
        for (const std::string& p : engine::Assets::instance().paths())
            if (MiniGame::miniGameAt(p) != MiniGameContext::MiniGame::NONE) games.push_back(p);
        return games;
    };
    // The list is built anew on each call and _nextGame is an index into it, so the paths have to
    // come in the same order from call to call.
    std::vector<std::string> games = bonusGames();
    if (games.empty()) {
        // The games register their layouts when the first one opens; the warmer needs them now.
        MiniGame::registerPrefabs();
        games = bonusGames();
    }
    while (_nextGame < games.size()) {
        const std::string& path = games[_nextGame++];
        if (_plans.count(path) != 0) continue;
        // An empty plan is stored too, so a game that could not be planned is not built again in
        // this pass.
        _plans[path] = planBonusGame(path, width, height);
        return true;
    }
    return false;
}

engine::RasterPlan PopupArtWarmer::planBonusGame(const std::string& path, int width, int height) const {
    engine::RasterPlan plan;
    const engine::World* world = engine::World::main();
    std::unique_ptr<engine::Object> layout = engine::Assets::instance().build(path);
    auto* game = dynamic_cast<MiniGame*>(layout.get());
    // Without a scene root there is no place to measure from, and a layout that is no MiniGame has
    // no later looks to ask for; both give an empty plan.
    if (game == nullptr || world == nullptr) return plan;
    // With the winnings line it opens with.
    game->bindUI();
    // A game opens at the top of the scene: under a stand-in of the scene's root it lands where it
    // will, to the text's pixel phase.
    const engine::Object& scene = *world->sceneRoot();
    engine::Object standIn("BonusGameArtStandIn");
    standIn.setSize(scene.rectSize());
    standIn.setPivot(scene.pivot());
    standIn.setLocalPosition(scene.localPosition().x, scene.localPosition().y);
    standIn.setLocalScale(scene.localScale());
    standIn.attachChild(std::move(layout));
    // The opening look has to be planned before the loop below, which changes sprites on these
    // same images.
    plan = _renderer.plan(standIn, width, height);
    // Plans one image by itself, where it hangs in the layout, and appends the result to the
    // game's plan.
    auto add = [&](const engine::Image& image) {
        engine::RasterPlan later = _renderer.plan(image, width, height);
        for (engine::RasterPlan::Item& item : later.items) plan.items.push_back(std::move(item));
    };
    for (const MiniGame::LaterLook& look : game->laterLooks()) {
        if (look.image == nullptr) continue;
        // The old sprite is not put back: the layout is a throwaway and the whole of it has been
        // planned already.
        look.image->setSprite(look.sprite);
        add(*look.image);
        if (look.bounce <= 1) continue;
        // While it bounces it is drawn at the renderer's steps of scale between its size at rest and
        // its largest: the image is set to each step in turn.
        const engine::Vec3 rest = look.image->localScale();
        // Device pixels per unit of the image at rest: the renderer's fit times the x scale of the
        // image and of all its parents. With a fit of 1.5 and a single scale of 0.5 among them it
        // is 0.75.
        double device = _renderer.fit(width, height).scale;
        for (const engine::Object* o = look.image; o != nullptr; o = o->parent()) device *= o->localScale().x;
        double last = 0;
        // The two ends of the bounce, the first just above rest. With 0.75 at rest and a bounce of
        // 1.2 they are 0.750075 and 0.9. If the renderer rounds both to the same step, the second
        // is skipped.
        for (double s : {device * 1.0001, device * look.bounce}) {
            const double step = engine::Renderer::movingRasterScale(s);
            if (step == last) continue;
            last = step;
            // The factor that takes the image from rest to the step: a step of 0.9 over 0.75 gives
            // 1.2, so the image is planned at 0.9.
            const auto k = static_cast<float>(step / device);
            look.image->setLocalScale({rest.x * k, rest.y * k, rest.z});
            add(*look.image);
        }
        // Put back because a later look may use this image again, or one below it, and would read
        // the changed scale as its size at rest.
        look.image->setLocalScale(rest);
    }
    return plan;
}
