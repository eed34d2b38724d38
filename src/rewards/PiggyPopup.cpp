/*
 * Shows the ticket balance with a count-up and sells the pack that breaks the piggy. open()
 * prepares the popup and refreshes it at once, and the ticket event refreshes it again on each
 * change. makePurchase() closes the popup first and then hands the pack to the store, whose
 * success callback reports the purchase, opens the reward popup and saves the user.
 */
#include "rewards/PiggyPopup.h"

#include "app/MainGame.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "profile/UserInfo.h"
#include "rewards/RewardPopup.h"
#include "store/AnalyticsEvents.h"
#include "store/IAPManager.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

#include <algorithm>
#include <string>

using velmora::data::UserInfo;
using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

// The number a label shows, group separators and all; 0 when it shows none.
long long shownNumber(const engine::Label* label) {
    if (label == nullptr) return 0;
    long long value = 0;
    bool any = false;
    for (char c : label->plainText()) {
        if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing: even 2^40 * 10 + 9 fits in a
            // long long. "1,250" is read as 1, 12, 125, 1250, with the comma skipped.
            value = std::min(value * 10 + (c - '0'), 1LL << 40);
            any = true;
        } else if (c != ',') {
            // Text before the first digit is passed over; after it, anything but a digit or a
            // comma ends the number.
            if (any) break;
        }
    }
    return any ? value : 0;
}

// A ticket balance below zero (a hand-edited profile) is an empty piggy.
int piggyTickets() {
    return std::max(UserInfo::instance()->Tickets(), 0);
}

// Gives null when there is no game or its catalogue lacks the piggy pack. The pack is not owned by
// the caller.
const IAPContext* piggyPack() {
    const velmora::system::MainGame* game = velmora::system::MainGame::instance();
    if (game == nullptr) return nullptr;
    for (const IAPContext& pack : game->iaps()) {
        if (pack.sku() == IAPContext::PIGGY_SKU) return &pack;
    }
    return nullptr;
}

std::string priceCaption() {
    const IAPContext* pack = piggyPack();
    return pack != nullptr ? "BREAK IT! $" + pack->costText() : "BREAK IT!";
}

}  // namespace

PiggyPopup::PiggyPopup(std::string name) : Popup(std::move(name)) {}

void PiggyPopup::open() {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("piggy popup not shown: there is no popup manager");
        return;
    }
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::PIGGY);
    // Registers the built-in prefab only if the popup's context names this very path and nothing
    // is registered there yet, so a context with another path is left alone.
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath))
        registerPrefab();
    manager->openPopup<PiggyPopup>(PopupId::PIGGY, [](PiggyPopup* popup) {
        AnalyticsEvents::piggyClicked(piggyTickets(), UserInfo::instance()->Level());
        // close() leaves this flag set, and a popup shown again would otherwise refuse to close.
        popup->_closing = false;
        // start() asks for the same subscription; whichever call comes second does nothing.
        popup->subscribeToEvents(true);
        popup->onTicketsUpdated(0);
        popup->show(true);
    });
}

void PiggyPopup::start() {
    subscribeToEvents(true);
}

void PiggyPopup::onDestroy() {
    subscribeToEvents(false);
}

void PiggyPopup::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _ticketsUpdated = engine::ScopedConnection(UserInfo::instance()->TicketsUpdatedEvent,
                                                   [this](int gained) { onTicketsUpdated(gained); });
    } else {
        _ticketsUpdated.disconnect();
    }
}

// The gain is ignored and the balance read afresh, so open() can pass 0 just to refresh. Counting
// starts from the number on the label, so a change in the middle of a count carries on from there.
void PiggyPopup::onTicketsUpdated(int /*ticketsGained*/) {
    const long long from = shownNumber(amountText);
    const long long to = std::max(UserInfo::instance()->Tickets(), 0);
    // An empty piggy has nothing to pay out; nobody should be able to buy it.
    if (buyButton != nullptr) buyButton->setInteractable(to > 0);
    if (priceText != nullptr) priceText->setText(priceCaption());
    _count.cancel();
    _count = engine::Tween::value(this, 0.0f, 1.0f, kCountSeconds);
    _count.setOnUpdate([this, from, to](float t) {
        // Going from 100 to 300, the label reads 200 at t = 0.5. The clamp keeps it from running
        // past either end.
        const double value =
            static_cast<double>(from) + static_cast<double>(to - from) * std::clamp(t, 0.0f, 1.0f);
        if (amountText != nullptr) amountText->setText(Utils::formatAmount(static_cast<long long>(value)));
    });
    // Writes the exact balance at the end, whatever rounding the last update left.
    _count.setOnComplete([this, to] {
        if (amountText != nullptr) amountText->setText(Utils::formatAmount(to));
    });
}

// _closing makes further calls return while the hide animation runs; the base close() follows when
// it ends.
void PiggyPopup::close() {
    if (!canClose() || _closing) return;
    _closing = true;
    engine::Ref<PiggyPopup> self = refAs<PiggyPopup>();
    show(false, [self] {
        if (PiggyPopup* popup = self.get()) popup->Popup::close();
    });
}

void PiggyPopup::makePurchase() {
    const IAPContext* piggy = piggyPack();
    IAPManager* store = IAPManager::instance();
    // The popup closes whether or not the purchase can start, so neither store callback captures
    // it: it may be gone by the time they run.
    close();
    if (piggy == nullptr || store == nullptr) {
        engine::Log::warn("the piggy bank cannot be broken: {}",
                          piggy == nullptr ? "the catalogue has no \"piggy1\"" : "there is no store");
        return;
    }
    // Reported before the store turns the tickets into coins: what the popup shows is what is paid.
    auto onSuccess = [](const IAPContext& /*context*/) {
        UserInfo* user = UserInfo::instance();
        AnalyticsEvents::piggyPurchaseAttempt(piggyTickets(), user->Level());
        RewardPopup::open(std::max(user->Tickets(), 0), 0);
        user->save(true);
    };
    auto onFail = [](const IAPContext& /*context*/) { Utils::log("PURCHASE FAILED!"); };
    store->initiatePurchase(*piggy, std::move(onSuccess), std::move(onFail));
}
