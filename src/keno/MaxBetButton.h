#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"
#include "keno/KenoGameState.h"

#include <memory>
#include <string>

namespace engine {
class Image;
}

class ControlNotif;
class KenoGame;

// Sets the largest bet the player's level opens and the coins cover. It looks pressed while that is
// the bet, and its bubble tells the player when the table had to lower the bet to what they can pay.
class MaxBetButton : public engine::Button {
public:
    static constexpr double kFadeDuration = 0.25;

    explicit MaxBetButton(std::string name = "MaxBetButton");
    ~MaxBetButton() override;

    // Scene references (set by the prefab builder; the table is found above when unset).
    KenoGame* kenoGame = nullptr;
    engine::Image* glowOverlay = nullptr;
    ControlNotif* notif = nullptr;
    engine::Image* pressedImage = nullptr;

    bool isSelected() const { return _isSelected; }

    void onClick();

    static std::unique_ptr<MaxBetButton> createPrefab();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void onBetAmountSet(int amount, bool isMax, bool wasAdjusted);
    void setSelected(bool selected);

    bool _isSelected = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _stateConnection;
    engine::ScopedConnection _betConnection;
};
