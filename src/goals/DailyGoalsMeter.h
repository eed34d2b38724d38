#pragma once

#include "engine/Object.h"

#include <vector>

namespace engine {
class Image;
}

// The fifteen-step meter of turned-in goals. The marker hops one step every HOP_SECONDS until it
// reaches the target, so a turn-in is seen as a move along the meter rather than a jump.
class DailyGoalsMeter : public engine::Object {
public:
    static constexpr int STEPS = 15;
    static constexpr float HOP_SECONDS = 0.55f;

    explicit DailyGoalsMeter(std::string name = "DailyGoalsMeter");

    // Without animation the marker is put on the target at once.
    void setProgress(int completeGoals, bool animate);
    int currentProgress() const { return _currentProgress; }
    int targetProgress() const { return _targetProgress; }
    void hideEffects();

    void update() override;

    // Layout references (set by the prefab builder).
    std::vector<engine::Image*> markers;
    engine::Image* movingMarker = nullptr;
    engine::Image* burst = nullptr;
    engine::Image* rays = nullptr;

private:
    void place(int progress, bool animate);
    void bindMarkers();

    int _currentProgress = 0;
    int _targetProgress = 0;
    float _hopTimer = 0;
};
