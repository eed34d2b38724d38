#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"
#include "keno/KenoGameState.h"

#include <memory>
#include <string>

namespace engine {
class Image;
}

class KenoBoard;
class KenoGame;

// Redraws the player's picks at random (keeping their number). It looks pressed while the board
// remembers a count for the next auto-pick from an empty board.
class AutoPickButton : public engine::Button {
public:
    static constexpr double kFadeDuration = 0.169;

    explicit AutoPickButton(std::string name = "AutoPickButton");
    ~AutoPickButton() override;

    // Scene references (set by the prefab builder; the table and board are found above when unset).
    KenoBoard* kenoBoard = nullptr;
    KenoGame* kenoGame = nullptr;
    engine::Image* glowOverlay = nullptr;
    engine::Image* pressedImage = nullptr;

    // Shown pressed: the "AutoPickSelects" preference is above 0.
    bool isPressed() const { return _isPressed; }

    void onClick();

    static std::unique_ptr<AutoPickButton> createPrefab();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void refreshLook();

    bool _isPressed = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _autoPickConnection;
    engine::ScopedConnection _clearedConnection;
    engine::ScopedConnection _selectedConnection;
    engine::ScopedConnection _unselectedConnection;
    engine::ScopedConnection _stateConnection;
};
