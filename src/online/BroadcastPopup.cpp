/*
 * Shows broadcasts one at a time and pays their gifts into the profile. open takes one of three
 * ways: it credits at once when no popup can be made, queues while another broadcast is open or
 * loading, or opens the popup, which is filled and credited before it is shown. Closing hides the
 * popup, runs onClose and then opens the next in the queue. Both paying routes go through
 * creditGift, which checks the claimed ids so that a repeated offer is not paid twice.
 */
#include "online/BroadcastPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/Label.h"
#include "profile/UserInfo.h"
#include "ui/PopupManager.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <string>
#include <utility>

using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

// Keeps its own copy of the broadcast, because the reference given to open need not outlive the
// call.
struct Waiting {
    wire::Broadcast broadcast;
    velmora::system::Popup::Action onClose;
    velmora::system::Popup::Action onCredited;
};

std::deque<Waiting>& waiting() {
    static std::deque<Waiting> queue;
    return queue;
}

// A gift on top of a large balance must not wrap it round.
int addClamped(int balance, int amount) {
    // Added as long long, since an int sum could overflow before the check: 2147483000 + 1000
    // gives 2147484000, which is cut to 2147483647. Just the upper end is limited; creditGift
    // passes positive amounts.
    const long long sum = static_cast<long long>(balance) + amount;
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

struct Credit {
    int coins = 0;
    int powerups = 0;
};

// Returns what this call paid, so both amounts are zero for a missing attachment and for a gift
// already claimed. An id of 0 or less is neither looked up nor noted.
Credit creditGift(const wire::Broadcast& broadcast) {
    Credit credit;
    std::optional<wire::BroadcastAttachment> attachment = broadcast.Attached();
    if (!attachment) return credit;
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    // Offered again because the save naming it has not reached the server yet; the caller's save
    // after the credit acknowledges it once more.
    if (broadcast.id > 0 && user->hasClaimedBroadcast(broadcast.id)) return credit;
    if (attachment->Coins() > 0) {
        credit.coins = attachment->Coins();
        user->setCoins(addClamped(user->Coins(), credit.coins));
    }
    if (attachment->Powerups() > 0) {
        credit.powerups = attachment->Powerups();
        user->setPowerups(addClamped(user->Powerups(), credit.powerups));
    }
    // The gift and its id go into the profile together; the caller saves them at once.
    if (broadcast.id > 0) user->noteClaimedBroadcast(broadcast.id);
    return credit;
}

void run(velmora::system::Popup::Action& action) {
    if (!action) return;
    // Moved out and cleared before the call, so the action runs at most once even if it leads back
    // here.
    velmora::system::Popup::Action once = std::move(action);
    action = nullptr;
    once();
}

void showNextWaiting() {
    if (waiting().empty()) return;
    Waiting next = std::move(waiting().front());
    // Off the queue before open is called, because open may put it at the back again while a popup
    // is open or loading.
    waiting().pop_front();
    BroadcastPopup::open(next.broadcast, std::move(next.onClose), std::move(next.onCredited));
}

}  // namespace

BroadcastPopup::BroadcastPopup(std::string name) : Popup(std::move(name)) {}

BroadcastPopup::~BroadcastPopup() = default;

std::size_t BroadcastPopup::queuedCount() {
    return waiting().size();
}

void BroadcastPopup::clearQueue() {
    waiting().clear();
}

void BroadcastPopup::open(const wire::Broadcast& broadcast, Action onClose, Action onCredited) {
    PopupManager* manager = PopupManager::instance();
    const velmora::system::PopupContext* context =
        manager != nullptr ? manager->popupContext(PopupId::BROADCAST) : nullptr;
    // Registered on first need, and only when the context names this class's own path; a different
    // path must already have its prefab.
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath))
        registerPrefab();
    // The server offers this broadcast until a save names it; when it cannot be shown the gift is still paid.
    if (context == nullptr || !engine::Assets::instance().has(context->filePath()) ||
        engine::World::main() == nullptr) {
        engine::Log::warn("broadcast credited without a popup: no popup manager or broadcast prefab");
        creditGift(broadcast);
        run(onCredited);
        run(onClose);
        return;
    }
    // manager cannot be null here, since a context exists only if there was a manager to give it.
    if (manager->isLoading(PopupId::BROADCAST) || manager->getOpenPopup<BroadcastPopup>(PopupId::BROADCAST)) {
        waiting().push_back({broadcast, std::move(onClose), std::move(onCredited)});
        return;
    }
    // The lambda is mutable because it moves the captured callbacks on. setBroadcast must come
    // before parseBroadcast, as it sets the flag that lets the gift be credited.
    manager->openPopup<BroadcastPopup>(
        PopupId::BROADCAST, [broadcast, onClose = std::move(onClose),
                             onCredited = std::move(onCredited)](BroadcastPopup* popup) mutable {
            popup->setBroadcast(broadcast, std::move(onClose), std::move(onCredited));
            popup->parseBroadcast();
            popup->show(true);
        });
}

void BroadcastPopup::setBroadcast(const wire::Broadcast& broadcast, Action onClose, Action onCredited) {
    _broadcast = broadcast;
    _onClose = std::move(onClose);
    _onCredited = std::move(onCredited);
    _giftPending = true;
    _closing = false;
}

void BroadcastPopup::parseBroadcast() {
    if (responseText != nullptr) responseText->setText(_broadcast.Msg());
    if (!_giftPending) return;
    // Cleared before the credit, so a second call refreshes the message but pays nothing, even one
    // made from inside onCredited.
    _giftPending = false;

    // A kept popup still shows the groups of the broadcast before this one.
    if (coinAttachment != nullptr) coinAttachment->setActive(false);
    if (powerupAttachment != nullptr) powerupAttachment->setActive(false);

    const Credit credit = creditGift(_broadcast);
    if (credit.coins > 0) {
        if (coinText != nullptr) coinText->setText(std::to_string(credit.coins));
        if (coinAttachment != nullptr) coinAttachment->setActive(true);
    }
    if (credit.powerups > 0) {
        if (powerupText != nullptr) powerupText->setText(std::to_string(credit.powerups));
        if (powerupAttachment != nullptr) powerupAttachment->setActive(true);
    }
    // Runs even when nothing was paid, so that the caller's save can acknowledge a gift claimed
    // earlier.
    run(_onCredited);
}

void BroadcastPopup::close() {
    // _closing stops a second tap during the hide from starting another one.
    if (!canClose() || _closing) return;
    _closing = true;
    // The hide ends later, when the popup may be gone; the callback therefore holds a reference it
    // can test instead of this.
    engine::Ref<BroadcastPopup> self = refAs<BroadcastPopup>();
    show(false, [self] {
        BroadcastPopup* popup = self.get();
        if (popup == nullptr) return;
        run(popup->_onClose);
        // Named through the base, since a plain close() would return at the _closing check. It
        // comes before showNextWaiting because open queues the broadcast again while this popup
        // still counts as open.
        popup->Popup::close();
        showNextWaiting();
    });
}

void BroadcastPopup::onCloseClick() {
    close();
}

void BroadcastPopup::reset() {
    Popup::reset();
    _closing = false;
}
