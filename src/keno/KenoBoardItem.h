#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

class KenoBoard;
class KenoGame;

// One number of the board. A touch toggles the pick; a drawn ball marks the cell as called (drawn, not
// picked) or won (drawn and picked).
class KenoBoardItem : public engine::Object {
public:
    static constexpr float kCalledBallOpacity = 0.6f;

    explicit KenoBoardItem(int number = 0, std::string name = "KenoBoardItem");
    ~KenoBoardItem() override;

    // Layout references (set by the prefab builder).
    engine::Image* kenoBall = nullptr;
    engine::Image* redKenoBall = nullptr;
    engine::Image* containerImage = nullptr;
    engine::Image* containerGlowImage = nullptr;
    engine::Label* numberText = nullptr;
    // The touch target covering the cell.
    engine::Button* button = nullptr;

    int number() const { return _number; }
    void setNumber(int number) { _number = number; }
    bool isSelected() const { return _isSelected; }
    bool interactable() const { return _interactable; }
    bool isWinner() const { return _isWinner; }
    bool isCalled() const { return _isCalled; }
    bool isPower() const { return _isPower; }
    KenoBoard* kenoBoard() const { return _kenoBoard; }

    // What a touch does: toggles the pick when the cell accepts touches.
    void onClick();

    // Builds one cell for `number` (the board's prefab uses it).
    static std::unique_ptr<KenoBoardItem> createPrefab(int number);

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    // The creation steps, re-run when the board is set up for a location.
    void initialize();
    void onNumberSelected(int number, bool wasAuto);
    void onNumberUnselected(int number);
    void onNumberWon(int number, bool wasPower);
    void onReset();
    void redraw();
    void playWinAnimation();
    void playLoseAnimation();
    engine::Image* shownBall() const;

    KenoBoard* _kenoBoard = nullptr;
    int _number = 0;
    bool _isSelected = false;
    bool _interactable = true;
    bool _isWinner = false;
    bool _isCalled = false;
    bool _isPower = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _selectedConnection;
    engine::ScopedConnection _unselectedConnection;
    engine::ScopedConnection _wonConnection;
    engine::ScopedConnection _resetConnection;
    engine::ScopedConnection _clearedConnection;
    engine::ScopedConnection _boardInitConnection;
    engine::ScopedConnection _stateConnection;
    engine::ScopedConnection _clickConnection;
};
