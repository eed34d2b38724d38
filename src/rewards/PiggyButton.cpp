/*
 * Connects the piggy button to the user's ticket event and to its own click: a gain plays the
 * jiggle and a click opens the piggy popup. The click is connected in awake(), the ticket event
 * from start() until onDestroy().
 */
#include "rewards/PiggyButton.h"

#include "engine/widgets/Animator.h"
#include "profile/UserInfo.h"
#include "rewards/PiggyPopup.h"

using velmora::data::UserInfo;

PiggyButton::PiggyButton(std::string name) : engine::Button(std::move(name)) {}

void PiggyButton::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void PiggyButton::start() {
    subscribeToEvents(true);
}

void PiggyButton::onDestroy() {
    subscribeToEvents(false);
}

void PiggyButton::subscribeToEvents(bool subscribe) {
    // Asking for the current state does nothing, so repeated calls neither connect twice nor
    // disconnect twice.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _ticketsUpdated = engine::ScopedConnection(UserInfo::instance()->TicketsUpdatedEvent,
                                                   [this](int gained) { onTicketsUpdated(gained); });
    } else {
        _ticketsUpdated.disconnect();
    }
}

void PiggyButton::onTicketsUpdated(int ticketsGained) {
    // Breaking the piggy empties it; only a filling piggy jiggles.
    if (ticketsGained > 0 && animator != nullptr) animator->play(COIN_GAIN_ANIM);
}

void PiggyButton::onClick() {
    PiggyPopup::open();
}
