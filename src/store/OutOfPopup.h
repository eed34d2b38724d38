#pragma once

#include "ui/Popup.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Object;
}

// Tells a player who cannot afford a bet or a powerup where to get more: its get-currency button
// takes them to the matching store page.
class OutOfPopup : public velmora::system::Popup {
public:
    // The store page the get-currency button opens; the values are the store's own page numbers.
    enum class DisplayPage : int { NONE = 0, COINS = 1, POWERUPS = 2 };

    static constexpr const char* kPrefabPath = "Prefabs/Popups/OutOfPopup";
    // Between this popup starting to close and the store opening.
    static constexpr float kStoreOpenDelaySeconds = 0.25f;

    explicit OutOfPopup(std::string name = "OutOfPopup");

    // Layout references (set by the prefab builder).
    engine::Object* coinsPage = nullptr;
    engine::Object* powerupsPage = nullptr;

    // Opens popup OUT_OF_CURRENCY on the coins or the powerups page. onCloseClicked runs when the
    // player dismisses it with the close button (not when it closes any other way).
    static void open(bool coinsPage, std::function<void()> onCloseClicked = nullptr);

    void init(bool coinsPage, std::function<void()> onCloseClicked);
    DisplayPage storePage() const { return _storePage; }

    // The close button: hides, runs onCloseClicked, closes.
    void onCloseClick();
    // The get-currency button: closes and opens the store on storePage() a moment later.
    void getCurrency();
    void close() override;
    void reset() override;

    // How the store is opened on a page. The store installs StorePopup::open here; without it the
    // request is logged and dropped.
    using OpenStoreHook = std::function<void(DisplayPage page)>;
    static void setOpenStoreHook(OpenStoreHook hook);

    static std::unique_ptr<OutOfPopup> createPrefab();
    static void registerPrefab();

private:
    void hideThen(std::function<void()> then);

    DisplayPage _storePage = DisplayPage::NONE;
    std::function<void()> _onCloseClicked;
    bool _closing = false;
};

const char* toString(OutOfPopup::DisplayPage page);
