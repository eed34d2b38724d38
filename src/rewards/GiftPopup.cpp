#include "rewards/GiftPopup.h"

#include "engine/World.h"
#include "util/Utils.h"

namespace {
int gOpen = 0;
}

void GiftPopup::open(GiftType type, int coins, int powerups, Action onParticles, Action onClose) {
    Utils::log("GiftPopup::open(type {}, coins {}, powerups {})", static_cast<int>(type), coins, powerups);
    ++gOpen;
    auto run = [onParticles = std::move(onParticles), onClose = std::move(onClose)] {
        if (onParticles) onParticles();
        --gOpen;
        if (onClose) onClose();
    };
    if (engine::World* world = engine::World::main()) {
        world->post(std::move(run));
    } else {
        run();
    }
}

bool GiftPopup::isOpenAndActive() {
    return gOpen > 0;
}
