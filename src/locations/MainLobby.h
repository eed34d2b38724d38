#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Tween.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Canvas;
class LayoutGroup;
class ScrollView;
}  // namespace engine
class LocationContext;
class LocationDisplayItem;

// The lobby: one tile per location in a horizontal scroll view. Created on the first entry into the
// lobby state and then only hidden and shown; its tiles are re-initialised on every entry.
class MainLobby : public engine::Object {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/MainLobby";
    // How long the lobby takes to scroll back to the last location when it is entered from start-up.
    static constexpr float SCROLL_SECONDS = 0.5f;
    static constexpr const char* SCROLL_TWEEN_NAME = "MainLobby.scroll";

    explicit MainLobby(std::string name = "MainLobby");
    ~MainLobby() override;

    static MainLobby* instance() { return _instance; }

    // Instantiates ASSET_PATH when no lobby exists, then init(MainGame's locations), show(true) and
    // startAtLastLocation(). Run when the application enters the lobby state.
    static void create();
    static void resetMainLobby() { create(); }
    // Hides the lobby (the table is entering); the object stays to be reused.
    static void remove();

    // --- scene references (set by the prefab builder; non-owning) ---------------------------
    engine::Canvas* mainCanvas = nullptr;
    engine::LayoutGroup* locationGrid = nullptr;
    engine::ScrollView* locationScrollRect = nullptr;
    // Asset path of one tile.
    std::string locationDisplayItemTemplate;
    // One per location, in list order; tiles past the list are kept hidden for a longer list later.
    std::vector<LocationDisplayItem*> displayItems;

    // Re-initialises tile i with location i (creating tiles as needed) and hides tiles of NONE.
    void init(const std::vector<LocationContext>& locations);
    void show(bool shouldShow);
    // Scrolls to the location stored under "lastLocation" (none stored: the position stays).
    // Back from the table it jumps there; otherwise it scrolls there over SCROLL_SECONDS.
    void startAtLastLocation();
    LocationDisplayItem* createLocationDisplayItem(const LocationContext& context);

    // Normalised horizontal scroll position that shows the location with that value, for a list
    // ordered by Location value from 1: (value − 1) ÷ (count − 1), kept inside 0…1.
    static float scrollPositionFor(int locationValue, int locationCount);

    // Builds the lobby: its canvas, background, title and the scroll view around the tile grid.
    static std::unique_ptr<MainLobby> createPrefab();
    // Makes the lobby and its tile buildable by their asset paths (create() does this itself).
    static void registerPrefab();

    void start() override;
    void onDestroy() override;

private:
    void releaseInstance();

    static MainLobby* _instance;
    int _locationCount = 0;
    engine::TweenHandle _scrollTween;
    engine::ScopedConnection _dragConnection;
};
