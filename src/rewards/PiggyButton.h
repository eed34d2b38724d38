#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

namespace engine {
class Animator;
}

// The piggy bank on the top bar: it jiggles when a bet drops tickets in and opens the piggy popup.
class PiggyButton : public engine::Button {
public:
    static constexpr const char* COIN_GAIN_ANIM = "PiggyGain";

    explicit PiggyButton(std::string name = "PiggyButton");

    // Layout reference (set by the prefab builder).
    engine::Animator* animator = nullptr;

    void onClick();
    void onTicketsUpdated(int ticketsGained);
    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<PiggyButton> createPrefab();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    bool _subscribedToEvents = false;
    engine::ScopedConnection _ticketsUpdated;
    engine::ScopedConnection _clickConnection;
};
