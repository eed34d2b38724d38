/*
 * Shows the gift popup for a push message and closes it by itself after a while. open waits while
 * the same popup is loading, then has init fill in the text and amounts before show. createPrefab
 * builds the widgets and stores the pointers that init uses, and registerPrefab makes that builder
 * known to the asset system under kPrefabPath.
 */
#include "online/MessageManagerNotifPopup.h"

#include "engine/Assets.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"
#include "util/Utils.h"

using namespace velmora::system::prefab;
using velmora::system::PopupId;

MessageManagerNotifPopup::MessageManagerNotifPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void MessageManagerNotifPopup::open(const std::string& message, int coins, int powerups) {
    // A request while the first one is still loading would be dropped: this one waits its turn.
    if (velmora::system::PopupManager* manager = velmora::system::PopupManager::instance();
        manager != nullptr && manager->isLoading(PopupId::MESSAGE_NOTIF)) {
        // Calls open again every 0.1 seconds until the loading ends, with the values captured by
        // copy.
        Utils::leanSetTimeout(0.1f, [message, coins, powerups] { open(message, coins, powerups); });
        return;
    }
    openAs<MessageManagerNotifPopup>(PopupId::MESSAGE_NOTIF,
                                     [message, coins, powerups](MessageManagerNotifPopup* popup) {
                                         popup->init(message, coins, powerups);
                                         popup->show(true);
                                     });
}

void MessageManagerNotifPopup::init(const std::string& message, int coins, int powerups) {
    if (titleText != nullptr) titleText->setText(message);
    // Set both ways, so a panel hidden by one message reappears for a later one that has an
    // amount.
    if (coinPanel != nullptr) coinPanel->setActive(coins > 0);
    if (coins > 0 && coinAmountText != nullptr) coinAmountText->setText(Utils::formatAmount(coins));
    if (powerupPanel != nullptr) powerupPanel->setActive(powerups > 0);
    if (powerups > 0 && powerupAmountText != nullptr)
        powerupAmountText->setText(Utils::formatAmount(powerups));
    // Numbers each filling of the popup. If init runs again before the timer fires, the first
    // timer holds 1 while _shown is 2, so it leaves the newer message open for its own full time.
    const int shown = ++_shown;
    engine::Ref<MessageManagerNotifPopup> self = refAs<MessageManagerNotifPopup>();
    engine::Timer::after(this, AUTO_CLOSE_SECONDS, [self, shown] {
        MessageManagerNotifPopup* popup = self.get();
        if (popup != nullptr && popup->_shown == shown && popup->showing()) popup->close();
    });
}

std::unique_ptr<MessageManagerNotifPopup> MessageManagerNotifPopup::createPrefab() {
    constexpr float kWidth = 1200, kHeight = 640;
    auto popup = std::make_unique<MessageManagerNotifPopup>();
    auto frame = buildPopupFrame(
        *popup, {.sortingOrder = 320, .width = kWidth, .height = kHeight, .blockerAlpha = 0.4f});
    // Stays valid after the unique_ptr is returned, because only ownership moves and the popup
    // keeps its address; the button's handler relies on this.
    MessageManagerNotifPopup* raw = popup.get();
    addTitle(frame.panel, "A Gift for You!", kWidth, 230, 72, {1.0f, 0.84f, 0.25f, 1});
    // Starts empty and receives the message in init; the heading above it is fixed.
    raw->titleText = addText(frame.panel, "TitleText", "", {kWidth - 160, 160}, {0, 80}, {.fontSize = 50});
    Counter coins = addCounter(frame.panel, "CoinPanel", "art/ui/coin.svg", {460, 130}, {-250, -110}, 80,
                               {1.0f, 0.84f, 0.25f, 1});
    raw->coinPanel = coins.root;
    raw->coinAmountText = coins.amount;
    Counter powerups = addCounter(frame.panel, "PowerupPanel", "art/ui/powerup.svg", {460, 130}, {250, -110},
                                  80, {1.0f, 0.84f, 0.25f, 1});
    raw->powerupPanel = powerups.root;
    raw->powerupAmountText = powerups.amount;
    addTitledButton(frame.panel, "OkButton", kGreenButtonArt, "OK", {400, 130}, {0, -250})
        ->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void MessageManagerNotifPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
