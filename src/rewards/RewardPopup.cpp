#include "rewards/RewardPopup.h"

#include "engine/World.h"
#include "util/Utils.h"

#include <utility>

void RewardPopup::open(int coinAmount, int powerupAmount, Action onParticlesComplete, Action onClose) {
    Utils::log("RewardPopup::open(coins {}, powerups {})", coinAmount, powerupAmount);
    deliver(std::move(onParticlesComplete), std::move(onClose));
}

void RewardPopup::openCollect(int coinAmount, int bonusAmount, Action onParticlesComplete, Action onClose) {
    Utils::log("RewardPopup::openCollect(coins {}, bonus {})", coinAmount, bonusAmount);
    deliver(std::move(onParticlesComplete), std::move(onClose));
}

void RewardPopup::deliver(Action onParticlesComplete, Action onClose) {
    auto run = [onParticlesComplete = std::move(onParticlesComplete), onClose = std::move(onClose)] {
        if (onParticlesComplete) onParticlesComplete();
        if (onClose) onClose();
    };
    // Without a running world there is no next frame to wait for.
    if (engine::World* world = engine::World::main()) {
        world->post(std::move(run));
    } else {
        run();
    }
}
