#pragma once

#include "app/GameState.h"
#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

// Takes the player from the table back to the lobby. Shown only at the table; it waits while the
// balls are being drawn and while a bonus game that a red ball has won is still to run.
class HomeButton : public engine::Button {
public:
    static constexpr const char* ART = "art/hud/home.svg";
    // Every this many trips home a non-paying player of a high enough level is offered an ad.
    static constexpr int kPressesPerInterstitial = 5;
    static constexpr int kInterstitialAboveLevel = 9;

    explicit HomeButton(std::string name = "HomeButton");

    void onClick();

    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<HomeButton> createPrefab();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void refreshVisibility();

    bool _subscribedToEvents = false;
    engine::ScopedConnection _stateChanged;
    engine::ScopedConnection _clickConnection;
};
