/*
 * Scales a list of objects down to suit the screen's shape, again on every resolution change. Each
 * pass starts from the recorded start scale, so repeated passes don't add up. Listeners hear when
 * a pass is done.
 */
#include "ui/Resizer.h"

#include "ui/ResolutionManager.h"
#include "util/Utils.h"

#include <algorithm>

Resizer::Resizer(std::string name) : engine::Object(std::move(name)) {}

void Resizer::start() {
    subscribeToEvents(true);
    resize();
}

void Resizer::onDestroy() {
    subscribeToEvents(false);
}

void Resizer::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    if (subscribe) {
        ResolutionManager* manager = ResolutionManager::instance();
        // The flag stays false here, so a later call can still subscribe.
        if (manager == nullptr) return;
        _resolutionConnection =
            engine::ScopedConnection(manager->ResolutionChangedEvent, [this] { resize(); });
    } else {
        _resolutionConnection.disconnect();
    }
    _subscribedToEvents = subscribe;
}

void Resizer::init() {
    std::erase_if(itemsToResize, [](const ResizeItem& item) { return !item.itemTransform.alive(); });
    // Reads the current scale, so calling this on already shrunk items makes the smaller size
    // their new start.
    for (ResizeItem& item : itemsToResize) item.startScaleMult = item.itemTransform->localScale().x;
    resize();
}

void Resizer::resize() {
    const float delta = Utils::scaleDelta();
    for (ResizeItem& item : itemsToResize) {
        engine::Object* target = item.itemTransform.get();
        if (target == nullptr) continue;
        // From 0.98 up the percentage is ignored. At delta 0.8 and percentage 0.9 the factor is
        // 0.72 of the start scale.
        const float percentage = delta >= 0.98f ? 1.0f : item.scalePercentage;
        const float factor = item.startScaleMult * std::clamp(delta * percentage, 0.0f, 1.0f);
        target->setLocalScale(engine::Vec3::one() * factor);
    }
    ResizeFinishedEvent.raise();
}
