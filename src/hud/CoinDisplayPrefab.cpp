#include "hud/CoinDisplay.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

// Wide enough for "99,999,999".
constexpr float kWidth = 540;
constexpr float kHeight = 104;
constexpr float kIconSize = 112;

}  // namespace

std::unique_ptr<CoinDisplay> CoinDisplay::createPrefab() {
    auto display = std::make_unique<CoinDisplay>();
    display->setSize(kWidth, kHeight);

    auto* frame = display->addChild<engine::Image>("Frame", "art/hud/coin_counter.svg");
    frame->stretchToParent();

    // The icon overhangs the frame's left end, as the counters' art is drawn.
    auto* icon = display->addChild<engine::Image>("CoinIcon", "art/ui/coin.svg");
    icon->setAnchors({0, 0.5f}, {0, 0.5f});
    icon->setSize(kIconSize, kIconSize);
    icon->setLocalPosition(kIconSize / 2 - 16, 0);
    icon->setPreserveAspect(true);

    auto* amount = display->addChild<engine::Label>("AmountText", "0");
    amount->setAnchors({0, 0}, {1, 1});
    amount->setSize(-(kIconSize + 24), -12);
    amount->setLocalPosition((kIconSize - 8) / 2, 0);
    amount->setFontSize(56);
    amount->setBold(true);
    amount->setWrap(false);
    display->amountText = amount;
    display->amountTextTransform = amount;
    return display;
}
