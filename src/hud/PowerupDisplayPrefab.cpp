#include "hud/PowerupDisplay.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

constexpr float kWidth = 280;
constexpr float kHeight = 104;
constexpr float kIconSize = 112;

}  // namespace

std::unique_ptr<PowerupDisplay> PowerupDisplay::createPrefab() {
    auto display = std::make_unique<PowerupDisplay>();
    display->setSize(kWidth, kHeight);

    auto* frame = display->addChild<engine::Image>("Frame", "art/hud/powerup_counter.svg");
    frame->stretchToParent();

    auto* icon = display->addChild<engine::Image>("PowerupIcon", "art/ui/powerup.svg");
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
    return display;
}
