/*
 * Polls the screen's aspect ratio and raises an event when it differs from the last value seen.
 * The static pointer follows the manager that awoke last.
 */
#include "ui/ResolutionManager.h"

#include "engine/Time.h"
#include "util/Utils.h"

ResolutionManager* ResolutionManager::_instance = nullptr;

ResolutionManager::ResolutionManager(std::string name) : engine::Object(std::move(name)) {}

ResolutionManager::~ResolutionManager() {
    if (_instance == this) _instance = nullptr;
}

void ResolutionManager::awake() {
    _ratio = Utils::exactAspectRatio();
    _instance = this;
}

void ResolutionManager::update() {
    _timer += static_cast<float>(time().deltaTime);
    // Restarting from zero drops the overshoot, so checks come slightly more than half a second
    // apart.
    if (_timer <= kCheckInterval) return;
    _timer = 0;
    const float ratio = Utils::exactAspectRatio();
    if (ratio != _ratio) {
        _ratio = ratio;
        ResolutionChangedEvent.raise();
    }
}

void ResolutionManager::onDestroy() {
    if (_instance == this) _instance = nullptr;
}
