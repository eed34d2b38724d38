/*
 * Keeps one top bar reachable through a static pointer and passes reward fly-tos and store
 * requests on to hooks that other modules install. The constructor, not create(), fills _instance,
 * so whatever the asset registry builds announces itself. Hiding switches only the canvas, so the
 * bar, its pointer and its fly-to calls keep working while it is out of sight. The hooks are
 * static and do not depend on a bar existing.
 */
#include "hud/TopHud.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Canvas.h"
#include "hud/LevelUpPopup.h"

TopHud* TopHud::_instance = nullptr;

namespace {

// A function-local static is built on first use, so a hook can be installed even while other
// files' statics are still initialising. The reference lets the setter and the callers share one
// object.
TopHud::PlosionHook& plosionHook() {
    static TopHud::PlosionHook hook;
    return hook;
}

TopHud::OpenStoreHook& openStoreHook() {
    static TopHud::OpenStoreHook hook;
    return hook;
}

}  // namespace

const char* toString(TopHud::PlosionType type) {
    switch (type) {
        case TopHud::PlosionType::NONE: return "NONE";
        case TopHud::PlosionType::COIN: return "COIN";
        case TopHud::PlosionType::BONUS_COIN: return "BONUS_COIN";
        case TopHud::PlosionType::POWERUP: return "POWERUP";
        case TopHud::PlosionType::WINNINGS: return "WINNINGS";
    }
    // Reached only by a value outside the enum, such as a cast from 9; the switch has no default.
    return "UNKNOWN";
}

void TopHud::setPlosionHook(PlosionHook hook) {
    // Replaces the previous hook; installing an empty function takes it out again, and fly-tos go
    // back to being logged.
    plosionHook() = std::move(hook);
}

bool TopHud::hasPlosionHook() {
    return static_cast<bool>(plosionHook());
}

void TopHud::setOpenStoreHook(OpenStoreHook hook) {
    openStoreHook() = std::move(hook);
}

void TopHud::openStore(OutOfPopup::DisplayPage page) {
    if (openStoreHook()) {
        openStoreHook()(page);
        return;
    }
    engine::Log::warn("store not opened on the {} page: the store is not available", toString(page));
}

TopHud::TopHud(std::string name) : engine::Object(std::move(name)) {
    // The latest bar constructed takes over the pointer.
    _instance = this;
}

TopHud::~TopHud() {
    releaseInstance();
}

void TopHud::onDestroy() {
    releaseInstance();
}

void TopHud::releaseInstance() {
    // Runs from both onDestroy() and the destructor. The comparison makes the second run harmless
    // and stops an old bar from clearing the pointer of a newer one.
    if (_instance == this) _instance = nullptr;
}

void TopHud::awake() {
    // The level-up bonus flies to the counters like every other reward. Looked up at each flight:
    // the popup can outlive a bar.
    LevelUpPopup::setCoinPlosionHook([](engine::Object* from, int amount) {
        if (TopHud* hud = instance()) hud->showCoinPlosion(from, amount);
    });
    LevelUpPopup::setPowerupPlosionHook([](engine::Object* from, int amount) {
        if (TopHud* hud = instance()) hud->showPowerupPlosion(from, amount);
    });
}

void TopHud::create() {
    // A hidden bar counts as existing and stays hidden here; resetHud() is the call that also
    // shows it.
    if (_instance != nullptr) return;
    engine::Assets& assets = engine::Assets::instance();
    if (!assets.has(ASSET_PATH)) registerPrefab();
    assets.instantiate(ASSET_PATH);
    // The pointer is still null if the prefab under this path constructed no TopHud, which is why
    // resetHud() checks it again.
    if (_instance == nullptr) engine::Log::error("TopHud: \"{}\" builds no top bar", ASSET_PATH);
}

void TopHud::resetHud() {
    create();
    if (_instance != nullptr) _instance->show(true);
}

void TopHud::remove() {
    if (_instance != nullptr) _instance->show(false);
}

void TopHud::show(bool shouldShow) {
    if (mainCanvas != nullptr) mainCanvas->setEnabled(shouldShow);
}

bool TopHud::isShown() const {
    return mainCanvas != nullptr && mainCanvas->enabled();
}

void TopHud::showCoinPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(PlosionType::COIN, positionTransform, amount);
}

void TopHud::showBonusCoinPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(PlosionType::BONUS_COIN, positionTransform, amount);
}

void TopHud::showPowerupPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(PlosionType::POWERUP, positionTransform, amount);
}

void TopHud::showWinningsPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(PlosionType::WINNINGS, positionTransform, amount);
}

void TopHud::showPlosion(PlosionType type, engine::Object* from, int amount) {
    if (plosionHook()) {
        // The source object is passed on as it came, null included; only the log line below
        // replaces null with a name.
        plosionHook()(type, from, amount);
        return;
    }
    engine::Log::debug("TopHud: {} fly-to of {} from \"{}\" not shown: no fly-to effects installed",
                       toString(type), amount, from != nullptr ? from->name() : std::string("nowhere"));
}
