/*
 * Keeps two counts, the step shown and the step to reach, and closes the gap between them in timed
 * hops. setProgress() sets the target, update() advances the shown step, and place() and
 * bindMarkers() bring the images in line.
 */
#include "goals/DailyGoalsMeter.h"

#include "engine/Ease.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "util/SoundManager.h"

#include "engine/Time.h"

#include <algorithm>

DailyGoalsMeter::DailyGoalsMeter(std::string name) : engine::Object(std::move(name)) {}

void DailyGoalsMeter::setProgress(int completeGoals, bool animate) {
    _targetProgress = std::clamp(completeGoals, 0, STEPS);
    // update() only counts upwards, so a target below the shown step has to be taken in one jump.
    if (!animate || _targetProgress < _currentProgress) {
        _currentProgress = _targetProgress;
        place(_currentProgress, false);
    }
    bindMarkers();
}

void DailyGoalsMeter::bindMarkers() {
    // Markers light up to the target before the hops get there: at step 3 with target 5, the first
    // five are lit.
    const int lit = std::max(_currentProgress, _targetProgress);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i] != nullptr) markers[i]->setActive(static_cast<int>(i) < lit);
    }
}

void DailyGoalsMeter::place(int progress, bool animate) {
    if (movingMarker == nullptr) return;
    if (progress <= 0 || markers.empty()) {
        movingMarker->setActive(false);
        return;
    }
    movingMarker->setActive(true);
    // Progress counts from 1, so step 4 uses markers[3]; steps beyond the list stay on its last
    // marker.
    const engine::Object* to = markers[static_cast<std::size_t>(std::min<int>(progress, static_cast<int>(markers.size())) - 1)];
    const float x = to->localPosition().x;
    const float y = to->localPosition().y;
    if (!animate) {
        movingMarker->setLocalPosition(x, y);
        return;
    }
    engine::Tween::moveX(movingMarker, x, 0.5).setEase(engine::EaseType::EASE_OUT_QUAD);
    // The rise and the fall take 0.25 s each, matching the 0.5 s sideways move and ending before
    // the next hop is due at 0.55 s.
    engine::Tween::moveY(movingMarker, y + 40, 0.25)
        .setEase(engine::EaseType::EASE_OUT_QUAD)
        .setOnComplete([marker = movingMarker->refAs<engine::Image>(), y] {
            if (marker) engine::Tween::moveY(marker.get(), y, 0.25).setEase(engine::EaseType::EASE_IN_QUAD);
        });
    for (engine::Image* effect : {burst, rays}) {
        if (effect == nullptr) continue;
        effect->setActive(true);
        effect->setLocalPosition(x, y);
    }
}

void DailyGoalsMeter::hideEffects() {
    if (rays != nullptr) rays->setActive(false);
    if (burst != nullptr) burst->setActive(false);
}

void DailyGoalsMeter::update() {
    if (_currentProgress >= _targetProgress) {
        _hopTimer = 0;
        return;
    }
    _hopTimer += static_cast<float>(time().deltaTime);
    if (_hopTimer < HOP_SECONDS) return;
    // Subtracting keeps the surplus: a timer at 0.60 starts the next hop with 0.05 already
    // counted.
    _hopTimer -= HOP_SECONDS;
    ++_currentProgress;
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
    place(_currentProgress, true);
    bindMarkers();
}
