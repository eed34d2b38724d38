/*
 * Builds the reward screen's widget tree and registers it under two prefab paths, one for each
 * popup class. One layout function serves both, as it needs only a RewardPopup pointer to fill in.
 * It also hands the RewardPanel its lines and its button group, so that the panel can run the
 * reward without knowing how the screen was built.
 */
#include "rewards/RewardPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "rewards/RewardLine.h"
#include "rewards/RewardPanel.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

// Over the bars and the popups a reward can arrive from, the store included: a popup made before
// the store would otherwise show a pack's reward beneath it.
constexpr int kSortingOrder = 350;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 860;

void buildRewardLayout(RewardPopup* raw) {
    auto frame = buildPopupFrame(
        *raw,
        {.sortingOrder = kSortingOrder, .width = kPanelWidth, .height = kPanelHeight, .swungAway = false});
    // Invisible until show(true) fades the root in.
    frame.root->setAlpha(0);
    // Built at the size it settles at (show() starts its grow from larger), so that what the popup
    // shows once open is what its art is made ahead for.
    auto* panel = frame.panel;

    addTitle(panel, "REWARD!", kPanelWidth, 330, 84, {1.0f, 0.86f, 0.35f, 1});

    auto* rays = panel->addChild<engine::Image>("Rays", "art/rewards/rays.svg");
    rays->setSize(1100, 1100);
    rays->setLocalPosition(0, 40);
    rays->setColor({1, 1, 1, 0.35f});
    // The rays are decoration, and at 1100 units square they are taller than the 860 panel, so
    // they must not take presses meant for something else.
    rays->setRaycastTarget(false);

    auto* rewardPanel = panel->addChild<RewardPanel>();
    rewardPanel->stretchToParent();
    raw->rewardPanel = rewardPanel;

    // 135 and -55 are the places RewardPanel::updateContentSizeFitters gives to two lines; it
    // moves the shown ones again on each opening.
    RewardLine coins =
        RewardLine::add(rewardPanel, "CoinContainer", "art/ui/coin.svg", "FREE COINS", {0, 135});
    rewardPanel->coinContainer = coins.root;
    rewardPanel->coinAmountText = coins.amount;
    rewardPanel->coinTitleText = coins.title;
    rewardPanel->_coinPlosionPoint = coins.plosionPoint;

    RewardLine bonus =
        RewardLine::add(rewardPanel, "BonusCoinContainer", "art/ui/coin.svg", "BADGE BONUS", {0, -55});
    rewardPanel->bonusCoinContainer = bonus.root;
    rewardPanel->bonusCoinAmountText = bonus.amount;
    rewardPanel->bonusCoinTitleText = bonus.title;
    rewardPanel->_bonusCoinPlosionPoint = bonus.plosionPoint;

    // Shares its place with the bonus line, which is possible because the panel never shows both
    // in one reward.
    RewardLine powerups =
        RewardLine::add(rewardPanel, "PowerupContainer", "art/ui/powerup.svg", "", {0, -55});
    // The panel has no field for this title and so never switches it; it is turned off here for
    // good, and the amount stays in the middle of the band.
    powerups.title->setActive(false);
    rewardPanel->powerupContainer = powerups.root;
    rewardPanel->powerupAmountText = powerups.amount;
    rewardPanel->_powerupPlosionPoint = powerups.plosionPoint;

    // This group belongs to the panel, which reveals it when the coins land or, for a collect,
    // shortly after opening. The close button below has a group of its own because the popup
    // reveals that one, and only after the credit.
    auto* buttons = rewardPanel->addChild<engine::CanvasGroup>("ButtonGroup");
    buttons->stretchToParent();
    buttons->setAlpha(0);
    rewardPanel->buttonCanvasGroup = buttons;
    auto* collect =
        addTitledButton(buttons, "CollectButton", kGreenButtonArt, "COLLECT", {520, 150}, {0, -320}, 60);
    // The button sits beneath rewardPanel in the tree, so the captured pointer is that of its own
    // ancestor.
    collect->ClickedEvent.add([rewardPanel] { rewardPanel->close(); });

    auto* closeGroup = panel->addChild<engine::CanvasGroup>("CloseButtonGroup");
    closeGroup->stretchToParent();
    closeGroup->setAlpha(0);
    raw->_buttonCanvasGroup = closeGroup;
    auto* close = addCloseButton(closeGroup, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->close(); });
}

// Making a T rather than a plain RewardPopup gives each registered path an object of its own
// class, with that class's default name.
template <class T>
std::unique_ptr<T> buildRewardPopup() {
    auto popup = std::make_unique<T>();
    buildRewardLayout(popup.get());
    return popup;
}

}  // namespace

std::unique_ptr<RewardPopup> RewardPopup::createPrefab() {
    return buildRewardPopup<RewardPopup>();
}

void RewardPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}

void CollectRewardPopup::registerPrefab() {
    // Inside this class kPrefabPath means its own constant, which hides the one in RewardPopup, so
    // the two registrations do not collide.
    engine::Assets::instance().registerPrefab(kPrefabPath,
                                              [] { return buildRewardPopup<CollectRewardPopup>(); });
}
