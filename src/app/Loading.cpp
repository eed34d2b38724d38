/*
 * Keeps one busy overlay for the whole program behind static functions. show() compares the wanted
 * state with _showing, creates the overlay if none is left, and hands over to appear() or
 * fadeOut(); the overlay destroys itself at the end of the fade. Calls are not counted: after two
 * shows, one hide takes it away.
 */
#include "app/Loading.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"

Loading* Loading::_instance = nullptr;
bool Loading::_showing = false;
int Loading::_showCount = 0;

Loading::Loading(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
}

Loading::~Loading() {
    // An older overlay may go away after a newer one has registered; the test keeps the newer
    // pointer.
    if (_instance == this) _instance = nullptr;
}

void Loading::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Loading::show(bool shouldShow) {
    if (shouldShow == _showing) return;
    _showing = shouldShow;
    if (shouldShow) ++_showCount;

    if (_instance == nullptr || _instance->isDestroyed()) {
        // Nothing on screen to fade away.
        if (!shouldShow) return;
        if (engine::World::main() == nullptr) return;
        if (!engine::Assets::instance().has(ASSET_PATH)) registerPrefab();
        engine::Assets::instance().instantiate(ASSET_PATH);
        // The constructor sets _instance, so a null here means no overlay was built.
        if (_instance == nullptr) {
            engine::Log::warn("the busy overlay '{}' could not be created", ASSET_PATH);
            return;
        }
    }
    if (shouldShow) {
        _instance->appear();
    } else {
        _instance->fadeOut();
    }
}

void Loading::appear() {
    // A show during the fade-out keeps this overlay instead of letting it be destroyed.
    _fade.cancel();
    if (canvasGroup == nullptr) return;
    canvasGroup->setAlpha(1);
    canvasGroup->setBlocksRaycasts(true);
}

void Loading::fadeOut() {
    _fade.cancel();
    const engine::Ref<Loading> self = refAs<Loading>();
    auto finish = [self] {
        if (Loading* overlay = self.get()) overlay->destroy();
    };
    // With no group to fade, the overlay still goes after the same FADE_SECONDS.
    if (canvasGroup == nullptr) {
        _fade = engine::Timer::after(this, FADE_SECONDS, finish);
        return;
    }
    // What is behind is usable again as soon as the overlay starts to go.
    canvasGroup->setBlocksRaycasts(false);
    _fade = engine::Tween::alpha(canvasGroup, 0, FADE_SECONDS).setOnComplete(finish);
}

void Loading::resetInstance() {
    if (_instance != nullptr && !_instance->isDestroyed() && _instance->world() != nullptr) {
        _instance->destroy();
    }
    _showing = false;
    _showCount = 0;
}
