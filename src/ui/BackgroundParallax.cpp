/*
 * Places each background layer within its own x range according to the scroll view's horizontal
 * position, from 0 to 1, again whenever that value changes.
 */
#include "ui/BackgroundParallax.h"

#include "engine/widgets/ScrollView.h"

BackgroundParallax::BackgroundParallax(std::string name) : engine::Object(std::move(name)) {}

void BackgroundParallax::start() {
    if (scrollRect == nullptr) return;
    _valueChanged =
        engine::ScopedConnection(scrollRect->ValueChangedEvent, [this](engine::Vec2) { tryDoParallax(); });
    // Places the layers once before the first scroll.
    tryDoParallax();
}

void BackgroundParallax::onDestroy() {
    // The handler holds this, so it must not outlive the object.
    _valueChanged.disconnect();
}

void BackgroundParallax::tryDoParallax() {
    if (items.empty() || scrollRect == nullptr) return;
    const float p = scrollRect->horizontalNormalizedPosition();
    for (ParallaxItem& item : items) {
        engine::Object* layer = item.rect.get();
        if (layer == nullptr) continue;
        // With a range of -100 to 100, p = 0.25 gives -50; flipped makes it 50. The limits below
        // matter when a flipped value leaves an uneven range.
        float x = p * (item.maxXPos - item.minXPos) + item.minXPos;
        if (flipped) x = -x;
        // Not std::clamp: a layer authored with its range reversed must still get a position.
        if (x < item.minXPos) {
            x = item.minXPos;
        } else if (x > item.maxXPos) {
            x = item.maxXPos;
        }
        const engine::Vec3 position = layer->localPosition();
        layer->setLocalPosition({x, position.y, position.z});
    }
}
