/*
 * Drives one lobby tile from a location it holds and the player's level. Initialising stores the
 * location and binds the widgets, and each profile update binds them again so the lock follows the
 * level. A tap on a locked tile shows a timed notice; on an unlocked one it starts the table, with
 * a short delay under the busy overlay if no KenoGame exists yet.
 */
#include "locations/LocationDisplayItem.h"

#include "app/Loading.h"
#include "app/MainGame.h"
#include "engine/Log.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoGame.h"
#include "locations/AchievementProgressDisplay.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

LocationDisplayItem::LocationDisplayItem(std::string name) : engine::Button(std::move(name)) {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

LocationDisplayItem::~LocationDisplayItem() = default;

void LocationDisplayItem::start() {
    subscribeToEvents(true);
}

void LocationDisplayItem::onDestroy() {
    subscribeToEvents(false);
}

void LocationDisplayItem::subscribeToEvents(bool subscribe) {
    // Makes repeated calls harmless: a second subscribe doesn't connect again, and onDestroy
    // without a start has nothing to undo.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _userInfoConnection.disconnect();
        return;
    }
    // A tile unlocks the moment the player reaches its level, lobby open or not.
    _userInfoConnection = engine::ScopedConnection(velmora::data::UserInfo::instance()->UserInfoUpdatedEvent,
                                                   [this] { bindUI(); });
}

std::string LocationDisplayItem::lockNotifMessage(int unlockLevel) {
    return "Unlocks at level " + std::to_string(unlockLevel) + "!";
}

void LocationDisplayItem::init(const LocationContext& context) {
    // The tile keeps its own copy, so later changes to the caller's location show only after
    // another init. The copy comes first because bindUI and the bar both read it.
    _locationContext = context;
    bindUI();
    if (_achievementProgressDisplay != nullptr) _achievementProgressDisplay->init(_locationContext);
}

void LocationDisplayItem::bindUI() {
    setName(_locationContext.displayName());
    if (nameText != nullptr) nameText->setText(_locationContext.displayName());
    // An empty icon path leaves the current picture in place.
    if (icon != nullptr && !_locationContext.icon().empty()) icon->setSprite(_locationContext.iconImage());
    lockLevel(_locationContext.isLocked());
}

void LocationDisplayItem::lockLevel(bool locked) {
    if (lockIcon != nullptr) lockIcon->setActive(locked);
    if (icon != nullptr) icon->setColor(locked ? LOCKED_TINT : engine::Color::white());
    if (lockNotifText != nullptr) lockNotifText->setText(lockNotifMessage(_locationContext.unlockLevel()));
    // The notice is about a lock that is gone once the player levels up.
    if (!locked && lockNotif != nullptr && lockNotif->activeSelf()) {
        // A timer left running could later hide the notice of a new tap too early.
        _lockNotifTimer.cancel();
        lockNotif->setActive(false);
    }
}

void LocationDisplayItem::onClick() {
    // The lock is worked out again at the tap, not taken from what the tile last displayed.
    if (_locationContext.isLocked()) {
        if (lockNotif == nullptr) return;
        lockNotif->setActive(true);
        // Another tap while it shows keeps it up for the full time again.
        _lockNotifTimer.cancel();
        _lockNotifTimer = engine::Timer::after(this, LOCK_NOTIF_SECONDS, [this] {
            if (lockNotif != nullptr) lockNotif->setActive(false);
        });
        return;
    }
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
    // With a KenoGame already there, the table starts at once, without overlay or delay.
    if (KenoGame::instance() != nullptr) {
        startTable(_locationContext);
        return;
    }
    // Building the table takes a moment the first time; the busy overlay covers it. Taps while it
    // waits would only ask for the same location again.
    if (_tableStartPending) return;
    _tableStartPending = true;
    Loading::show(true);
    // The location is captured by value because the tile may be initialised with another one
    // during the half second; the table still opens for the location that was tapped.
    engine::Timer::after(this, FIRST_TABLE_DELAY_SECONDS, [this, context = _locationContext] {
        // Cleared before the start, so the tile accepts taps again even when startTable finds no
        // MainGame.
        _tableStartPending = false;
        startTable(context);
    });
}

void LocationDisplayItem::startTable(const LocationContext& context) {
    velmora::system::MainGame* game = velmora::system::MainGame::instance();
    if (game == nullptr) {
        engine::Log::warn("LocationDisplayItem: \"{}\" tapped without a MainGame; nothing to start",
                          context.displayName());
        // No table will follow, so the overlay raised by the tap has to come down here or it would
        // block the lobby.
        Loading::show(false);
        return;
    }
    game->startKenoGame(context);
}
