/*
 * Slides one runner along x to the finish, in a time worked out from its place, and rocks it on
 * the way. init has to store the place before animatePony reads it, and reset puts the runner back
 * on the start line for another run.
 */
#include "locations/minigames/PonyMiniGameItem.h"

#include "engine/Tween.h"
#include "locations/minigames/PonyMiniGame.h"

#include <cmath>

int PonyMiniGameItem::placeToInt(const std::string& place) {
    if (place == "second") return 1;
    if (place == "third") return 2;
    if (place == "fourth") return 3;
    if (place == "fifth") return 4;
    if (place == "sixth") return 5;
    return 0;
}

double PonyMiniGameItem::runSeconds(const std::string& place) {
    return placeToInt(place) * 0.5 + 2.0;
}

void PonyMiniGameItem::animatePony(std::function<void()> onComplete) {
    const double t = runSeconds(_place);
    // With no game or finish marker the target is the runner's own x, so the run still ends
    // through onComplete.
    const float finish = _ponyGame != nullptr && _ponyGame->endPosRect() != nullptr
                             ? _ponyGame->endPosRect()->localPosition().x
                             : localPosition().x;
    engine::Tween::moveX(this, finish, t).setEase(engine::EaseType::EASE_IN_OUT_QUAD).setOnComplete(std::move(onComplete));
    // Second place runs 2.5 seconds, so the repeat count is floor(5.0) = 5.
    engine::Tween::rotate(this, {0, 0, 10}, 0.25)
        .setEase(engine::EaseType::EASE_IN_OUT_SINE)
        .setRepeat(static_cast<int>(std::floor(t * 2)))
        .setPingPong(true);
}

void PonyMiniGameItem::reset() {
    // Cancelled first, or a running tween would go on moving the runner after it is put back.
    engine::Tween::cancel(this);
    const engine::Vec3 p = localPosition();
    setLocalPosition({PonyMiniGame::START_X_POS, p.y, p.z});
    setLocalEulerAngles({0, 0, 0});
}
