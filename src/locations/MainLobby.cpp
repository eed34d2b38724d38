/*
 * Keeps a single lobby object and brings it up to date on every entry. Entering builds the lobby
 * if needed, binds one tile per location, shows the canvas and then scrolls to the last location.
 * That order matters, because scrolling relies on the location count and the grid layout that
 * binding leaves behind. Leaving only disables the canvas, so tiles and scroll position remain for
 * the next entry.
 */
#include "locations/MainLobby.h"

#include "app/GameState.h"
#include "app/MainGame.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/ScrollView.h"
#include "locations/LocationContext.h"
#include "locations/LocationDisplayItem.h"

#include <algorithm>

MainLobby* MainLobby::_instance = nullptr;

MainLobby::MainLobby(std::string name) : engine::Object(std::move(name)) {
    // Registering here is how create() finds the lobby that the asset builder has just made.
    _instance = this;
}

MainLobby::~MainLobby() {
    releaseInstance();
}

void MainLobby::onDestroy() {
    releaseInstance();
}

void MainLobby::releaseInstance() {
    // A lobby that is no longer the registered one must not clear its successor. Both onDestroy
    // and the destructor come through here, and the second call changes nothing.
    if (_instance == this) _instance = nullptr;
}

void MainLobby::create() {
    if (_instance == nullptr) {
        engine::Assets& assets = engine::Assets::instance();
        // A builder already registered under this path is kept; the built-in one only fills a gap.
        if (!assets.has(ASSET_PATH)) registerPrefab();
        assets.instantiate(ASSET_PATH);
    }
    // Read again after instantiating, since the constructor sets it; it is still null if the asset
    // built something other than a lobby.
    MainLobby* lobby = _instance;
    if (lobby == nullptr) {
        engine::Log::error("MainLobby: \"{}\" builds no lobby", ASSET_PATH);
        return;
    }
    static const std::vector<LocationContext> kNoLocations;
    const velmora::system::MainGame* game = velmora::system::MainGame::instance();
    // Without a MainGame the list is empty, which hides any existing tiles instead of leaving old
    // ones on show.
    lobby->init(game != nullptr ? game->locations() : kNoLocations);
    lobby->show(true);
    lobby->startAtLastLocation();
}

void MainLobby::remove() {
    if (_instance != nullptr) _instance->show(false);
}

void MainLobby::init(const std::vector<LocationContext>& locations) {
    _locationCount = static_cast<int>(locations.size());
    for (std::size_t i = 0; i < locations.size(); ++i) {
        LocationDisplayItem* tile = nullptr;
        // Tiles are reused by index: with 5 tiles and 9 locations, tiles 0 to 4 are bound again
        // and 5 to 8 are created.
        if (i < displayItems.size()) {
            tile = displayItems[i];
            tile->init(locations[i]);
        } else {
            tile = createLocationDisplayItem(locations[i]);
        }
        // A NONE entry still gets a tile, only hidden, so that tile and list indexes stay aligned.
        if (tile != nullptr) tile->setActive(locations[i].location() != Location::NONE);
    }
    // Tiles left over from a longer list stay for a later one, out of sight.
    for (std::size_t i = locations.size(); i < displayItems.size(); ++i) displayItems[i]->setActive(false);
    // The scroll position is a fraction of the content width, which has to be current first.
    if (locationGrid != nullptr) locationGrid->layout();
}

LocationDisplayItem* MainLobby::createLocationDisplayItem(const LocationContext& context) {
    engine::Object* parent = locationGrid != nullptr ? static_cast<engine::Object*>(locationGrid) : this;
    engine::Assets& assets = engine::Assets::instance();
    // Only the standard tile path registers itself on demand; any other template has to be
    // registered before this call.
    if (locationDisplayItemTemplate == LocationDisplayItem::ASSET_PATH &&
        !assets.has(locationDisplayItemTemplate)) {
        LocationDisplayItem::registerPrefab();
    }
    engine::Object* built = assets.instantiate(locationDisplayItemTemplate, parent);
    auto* tile = dynamic_cast<LocationDisplayItem*>(built);
    if (tile == nullptr) {
        engine::Log::error("MainLobby: the tile template \"{}\" builds no location tile; \"{}\" has none",
                           locationDisplayItemTemplate, context.displayName());
        // An object of the wrong type would otherwise stay behind in the grid.
        if (built != nullptr) built->destroy();
        return nullptr;
    }
    tile->setLocalScale(1);
    displayItems.push_back(tile);
    tile->init(context);
    return tile;
}

void MainLobby::show(bool shouldShow) {
    // Only the canvas is switched, so the lobby object itself stays active while out of sight.
    if (mainCanvas != nullptr) mainCanvas->setEnabled(shouldShow);
}

float MainLobby::scrollPositionFor(int locationValue, int locationCount) {
    // With a single location there is nothing to scroll, and the division below would be by zero.
    if (locationCount <= 1) return 0.0f;
    // With 9 locations, value 3 gives 2 ÷ 8 = 0.25 and value 9 gives 1. A stored value of 12 would
    // give 1.375 and is clamped to 1, the end of the list.
    const float position = static_cast<float>(locationValue - 1) / static_cast<float>(locationCount - 1);
    return std::clamp(position, 0.0f, 1.0f);
}

void MainLobby::startAtLastLocation() {
    engine::Preferences* prefs = engine::Preferences::instance();
    const char* key = velmora::system::MainGame::LAST_LOCATION_KEY;
    if (prefs == nullptr || locationScrollRect == nullptr || !prefs->hasKey(key)) return;
    const float target = scrollPositionFor(prefs->getInt(key), _locationCount);

    // An earlier tween or leftover momentum would keep moving the view away from the new target.
    _scrollTween.cancel();
    locationScrollRect->stopMovement();
    const velmora::system::MainGame* game = velmora::system::MainGame::instance();
    const bool backFromTable = game != nullptr && game->lastState() == velmora::system::GameState::IN_GAME;
    // A lobby that is not in a world jumps as well, just as after a table.
    if (backFromTable || world() == nullptr) {
        locationScrollRect->setHorizontalNormalizedPosition(target);
        return;
    }
    // Starts from wherever the view is now, so the motion begins without a jump.
    _scrollTween =
        engine::Tween::value(this, locationScrollRect->horizontalNormalizedPosition(), target, SCROLL_SECONDS)
            .setEase(engine::EaseType::EASE_OUT_QUAD)
            .setName(SCROLL_TWEEN_NAME)
            .setOnUpdate([this](float position) {
                if (locationScrollRect != nullptr)
                    locationScrollRect->setHorizontalNormalizedPosition(position);
            });
}

void MainLobby::start() {
    // The player's own drag wins over the scroll back to the last location.
    if (locationScrollRect != nullptr) {
        _dragConnection =
            engine::ScopedConnection(locationScrollRect->BeginDragEvent,
                                     [this](const engine::PointerEventData&) { _scrollTween.cancel(); });
    }
}
