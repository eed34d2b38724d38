#include "bot/AutoplayBot.h"
#include "bot/AutoplayBotFind.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "profile/UserInfo.h"
#include "rewards/PiggyButton.h"
#include "rewards/PiggyPopup.h"
#include "store/StorePopup.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"

bool AutoplayBot::handlePiggy(velmora::system::Popup* top, Outcome&) {
    auto* piggy = dynamic_cast<PiggyPopup*>(top);
    if (piggy == nullptr) return false;
    if (_step != Step::BUY) tap(piggy->closeButton);
    return true;
}

AutoplayBot::Outcome AutoplayBot::stepBuyPiggy() {
    auto* manager = velmora::system::PopupManager::instance();
    PiggyPopup* popup = nullptr;
    if (manager != nullptr) {
        for (velmora::system::Popup* open : manager->openPopups()) {
            if (auto* piggy = dynamic_cast<PiggyPopup*>(open)) popup = piggy;
        }
    }
    if (popup == nullptr || !popup->showing()) {
        // The store of an earlier pack covers the top bar: closed first, as a player would.
        if (StorePopup* store = StorePopup::openStore()) {
            tap(store->findChild<engine::Object>("Canvas/Root/MainPanel/CloseButton"));
            return _outcome;
        }
        if (popup == nullptr) tap(findActive<PiggyButton>(_world));
        return _outcome;
    }
    // An empty piggy has nothing to sell (its button stays greyed): on to the next pack, as with a
    // collect that is not ready.
    if (velmora::data::UserInfo::instance()->Tickets() <= 0) {
        engine::Log::info("autoplay: the piggy bank is empty, there is nothing to break");
        tap(popup->closeButton);
        ++_buyIndex;
        return _outcome;
    }
    if (tap(popup->buyButton)) {
        _buyStarted = _world.time().time;
        _creditsAtBuyStart = _credits;
    }
    return _outcome;
}
