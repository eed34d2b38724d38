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

// Removes every pick. It stays pressed after clearing an already empty board, the sign that the next
// auto-pick will fill the location's maximum; any new pick releases it.
class ClearPicksButton : public engine::Button {
public:
    static constexpr double kFadeDuration = 0.25;

    explicit ClearPicksButton(std::string name = "ClearPicksButton");
    ~ClearPicksButton() override;

    // Scene references (set by the prefab builder; the table and board are found above when unset).
    KenoGame* kenoGame = nullptr;
    KenoBoard* kenoBoard = nullptr;
    engine::Image* pressedImage = nullptr;

    bool isSelected() const { return _isSelected; }

    void onClick();

    static std::unique_ptr<ClearPicksButton> createPrefab();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void setSelected(bool selected);

    bool _isSelected = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _selectedConnection;
    engine::ScopedConnection _stateConnection;
};
