/*
 * Manages the single lobby bar, reached through a static pointer that the constructor sets and
 * destruction clears. resetHud builds the bar if needed and shows it; remove only hides it, so the
 * same bar can come back.
 */
#include "hud/BottomHud.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Canvas.h"

BottomHud* BottomHud::_instance = nullptr;

BottomHud::BottomHud(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
}

BottomHud::~BottomHud() {
    releaseInstance();
}

void BottomHud::onDestroy() {
    releaseInstance();
}

void BottomHud::releaseInstance() {
    // Runs from both onDestroy and the destructor. The check makes the second call harmless and
    // keeps an old bar from clearing a newer one's pointer.
    if (_instance == this) _instance = nullptr;
}

void BottomHud::create() {
    if (_instance != nullptr) return;
    engine::Assets& assets = engine::Assets::instance();
    if (!assets.has(ASSET_PATH)) registerPrefab();
    assets.instantiate(ASSET_PATH);
    // The constructor sets _instance, so a null here means the instantiated prefab held no
    // BottomHud.
    if (_instance == nullptr) engine::Log::error("BottomHud: \"{}\" builds no bottom bar", ASSET_PATH);
}

void BottomHud::resetHud() {
    create();
    if (_instance != nullptr) _instance->show(true);
}

void BottomHud::remove() {
    if (_instance != nullptr) _instance->show(false);
}

void BottomHud::show(bool shouldShow) {
    if (mainCanvas != nullptr) mainCanvas->setEnabled(shouldShow);
}

bool BottomHud::isShown() const {
    return mainCanvas != nullptr && mainCanvas->enabled();
}
