/*
 * Builds the powerup counter at 280 by 104 units with the shared bar-counter face, and hands the
 * face's label to the display, which needs it to show its figure.
 */
#include "hud/PowerupDisplay.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr float kWidth = 280;
constexpr float kHeight = 104;

}  // namespace

std::unique_ptr<PowerupDisplay> PowerupDisplay::createPrefab() {
    auto display = std::make_unique<PowerupDisplay>();
    display->setSize(kWidth, kHeight);

    engine::Label* amount =
        addBarCounterFace(display.get(), "art/hud/powerup_counter.svg", "PowerupIcon", "art/ui/powerup.svg");
    display->amountText = amount;
    return display;
}
