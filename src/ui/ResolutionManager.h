#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <functional>
#include <string>

// Watches the screen's shape (a window resized, a phone rotated into another aspect) and tells the
// layout scalers. Lives under the application root for the whole run.
class ResolutionManager : public engine::Object {
public:
    using OnResolutionChanged = std::function<void()>;
    using ResolutionChangedDelegate = OnResolutionChanged;

    // How often the aspect ratio is looked at, in seconds of game time.
    static constexpr float kCheckInterval = 0.5f;

    explicit ResolutionManager(std::string name = "ResolutionManager");
    ~ResolutionManager() override;

    static ResolutionManager* instance() { return _instance; }
    static void setInstance(ResolutionManager* manager) { _instance = manager; }

    engine::Event<> ResolutionChangedEvent;

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    static ResolutionManager* _instance;
    float _ratio = 0;
    float _timer = 0;
};
