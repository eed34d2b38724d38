// The bot's handler for the service popups: what a player who only wants to play presses there.

#include "bot/AutoplayBot.h"

#include "engine/World.h"
#include "online/MessageManagerNotifPopup.h"
#include "ui/AnimatedPopup.h"

#include <fmt/format.h>

bool AutoplayBot::handleServicePopup(velmora::system::Popup* top, Outcome& outcome) {
    // The push gift popup closes by itself after a few seconds; the coins are already credited.
    if (dynamic_cast<MessageManagerNotifPopup*>(top) != nullptr) return true;
    // Update prompt, opt-in, save reminder, rating prompt and the screens behind the help button all
    // have the round close button on their panel; a player who wants to play closes them.
    if (dynamic_cast<velmora::system::AnimatedPopup*>(top) == nullptr) return false;
    engine::Object* close = top->mainPanel() != nullptr ? top->mainPanel()->find("CloseButton") : nullptr;
    if (close == nullptr) return false;
    if (!tap(close) && _world.time().time - _popupSince > kPopupPatienceSeconds)
        outcome = fail(fmt::format("the popup '{}' could not be closed", top->name()));
    return true;
}
