#include "rewards/BonusWheelPopup.h"

#include "engine/World.h"
#include "util/Utils.h"

void BonusWheelPopup::open(std::function<void()> onComplete) {
    Utils::log("BonusWheelPopup::open");
    if (engine::World* world = engine::World::main()) {
        world->post([onComplete = std::move(onComplete)] {
            if (onComplete) onComplete();
        });
    } else if (onComplete) {
        onComplete();
    }
}
