#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "ui/ResizeItem.h"

#include <functional>
#include <string>
#include <vector>

// Shrinks its items on screens narrower than 16:9 (tablets), each by its own percentage, and never
// grows them. Follows ResolutionManager's changes for as long as it lives.
//
// start() only re-applies the scale from each item's startScaleMult; init() is what reads the
// objects' current scales, so call it once the items are in place (StretchResizer does at creation).
class Resizer : public engine::Object {
public:
    using OnResizeFinished = std::function<void()>;

    explicit Resizer(std::string name = "Resizer");

    engine::Event<> ResizeFinishedEvent;
    std::vector<ResizeItem> itemsToResize;

    // Drops items whose object is gone, records each item's current x-scale, then resizes.
    virtual void init();
    virtual void resize();

    void start() override;
    void onDestroy() override;

protected:
    void subscribeToEvents(bool subscribe);

private:
    bool _subscribedToEvents = false;
    engine::ScopedConnection _resolutionConnection;
};
