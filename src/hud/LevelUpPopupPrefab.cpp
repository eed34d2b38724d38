/*
 * Builds the level-up popup as a widget tree and registers that builder with the assets. Two
 * groups share the same place in the panel, one for the level and a new bet, the other for the
 * bonus rows; they start at opposite visibility so that LevelUpPopup::init can fade from the first
 * to the second. The pointers stored on the popup are how init reaches the widgets.
 */
#include "hud/LevelUpPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 300;
constexpr float kPanelWidth = 1200;
constexpr float kPanelHeight = 820;

// Adds a bold label that does not wrap. Only the vertical offset is a parameter; x stays 0, so
// labels made here line up with each other.
engine::Label* addLabel(engine::Object* parent, const std::string& name, const std::string& text, float width,
                        float height, float y, float fontSize) {
    auto* label = parent->addChild<engine::Label>(name, text);
    label->setSize(width, height);
    label->setLocalPosition(0, y);
    label->setFontSize(fontSize);
    label->setBold(true);
    label->setWrap(false);
    return label;
}

}  // namespace

std::unique_ptr<LevelUpPopup> LevelUpPopup::createPrefab() {
    auto popup = std::make_unique<LevelUpPopup>();
    auto* panel = buildPopupFrame(*popup, {.sortingOrder = kSortingOrder,
                                           .width = kPanelWidth,
                                           .height = kPanelHeight,
                                           .blockerAlpha = 0.6f})
                      .panel;

    addLabel(panel, "Header", "LEVEL UP!", kPanelWidth - 100, 140, 300, 96)->setColor(kHeaderGold);

    // What the player sees first: the new level and, when it opens one, the new bet.
    auto* levelGroup = panel->addChild<engine::CanvasGroup>("LevelGroup");
    levelGroup->setSize(kPanelWidth, 500);
    levelGroup->setLocalPosition(0, -40);
    popup->levelCanvasGroup = levelGroup;
    popup->levelText = addLabel(levelGroup, "LevelText", "1", 600, 260, 60, 220);
    auto* newBet = addLabel(levelGroup, "NewMaxBetText", {}, kPanelWidth - 100, 90, -160, 52);
    newBet->setActive(false);
    popup->newMaxBetText = newBet;

    // Then the bonus that flies to the counters.
    auto* amounts = panel->addChild<engine::CanvasGroup>("AmountsGroup");
    amounts->setSize(kPanelWidth, 500);
    amounts->setLocalPosition(0, -40);
    // Starts transparent because the level is shown first. init sets this alpha again on each run,
    // since a reused popup ends with the group visible.
    amounts->setAlpha(0);
    popup->amountsCanvasGroup = amounts;

    auto* coinRow = amounts->addChild<engine::Object>("CoinPanel");
    coinRow->setSize(800, 150);
    coinRow->setLocalPosition(0, 90);
    auto* coinIcon = coinRow->addChild<engine::Image>("CoinIcon", "art/ui/coin.svg");
    coinIcon->setSize(130, 130);
    coinIcon->setLocalPosition(-300, 0);
    coinIcon->setPreserveAspect(true);
    // The icon, not the row, is handed to the coin hook, so the effect starts from the coin
    // picture.
    popup->coinPlosionPoint = coinIcon;
    auto* coinAmount = coinRow->addChild<engine::Label>("CoinAmountText", "0");
    coinAmount->setSize(560, 150);
    coinAmount->setLocalPosition(80, 0);
    coinAmount->setFontSize(110);
    coinAmount->setBold(true);
    coinAmount->setWrap(false);
    coinAmount->setColor(kHeaderGold);
    popup->coinAmountText = coinAmount;

    auto* powerupRow = amounts->addChild<engine::Object>("PowerupPanel");
    powerupRow->setSize(800, 150);
    powerupRow->setLocalPosition(0, -90);
    // Off until init sees a powerup bonus above 0. The two rows are 150 high and placed 180 apart,
    // which leaves 30 between them.
    powerupRow->setActive(false);
    popup->powerupPanel = powerupRow;
    auto* powerupIcon = powerupRow->addChild<engine::Image>("PowerupIcon", "art/ui/powerup.svg");
    powerupIcon->setSize(130, 130);
    powerupIcon->setLocalPosition(-300, 0);
    powerupIcon->setPreserveAspect(true);
    popup->powerupPlosionPoint = powerupIcon;
    auto* powerupAmount = powerupRow->addChild<engine::Label>("PowerupAmountText", "0");
    powerupAmount->setSize(560, 150);
    powerupAmount->setLocalPosition(80, 0);
    powerupAmount->setFontSize(110);
    powerupAmount->setBold(true);
    powerupAmount->setWrap(false);
    popup->powerupAmountText = powerupAmount;

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    LevelUpPopup* raw = popup.get();
    // The raw pointer can be captured because the button sits inside the popup's own tree and does
    // not outlive it there.
    close->ClickedEvent.add([raw] { raw->onCloseClick(); });

    return popup;
}

void LevelUpPopup::registerPrefab() {
    // Each call of the factory builds a separate tree. LevelUpPopup::open calls this when the path
    // has no asset yet.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
