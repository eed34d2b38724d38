/*
 * Builds the coin counter from the shared bar-counter face and points both the counted text and
 * the punched object at the one label it returns, so the number itself swells on a gain.
 */
#include "hud/CoinDisplay.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

// Wide enough for "99,999,999".
constexpr float kWidth = 540;
constexpr float kHeight = 104;

}  // namespace

std::unique_ptr<CoinDisplay> CoinDisplay::createPrefab() {
    auto display = std::make_unique<CoinDisplay>();
    display->setSize(kWidth, kHeight);

    engine::Label* amount =
        addBarCounterFace(display.get(), "art/hud/coin_counter.svg", "CoinIcon", "art/ui/coin.svg");
    display->amountText = amount;
    display->amountTextTransform = amount;
    return display;
}
