#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"
#include "keno/KenoGameState.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
class Label;
class LayoutGroup;
}  // namespace engine

class BetSelectButtonItem;
class KenoGame;

// Shows the current bet and opens the drop-down panel of bet items. The panel closes when a bet is
// picked, on a second tap and when a round starts.
class BetSelectButton : public engine::Button {
public:
    static constexpr const char* kNormalSprite = "art/keno/bet_button.svg";
    static constexpr const char* kPressedSprite = "art/keno/bet_button_pressed.svg";

    explicit BetSelectButton(std::string name = "BetButton");
    ~BetSelectButton() override;

    // Scene references (set by the prefab builder; the table is found above when unset).
    KenoGame* kenoGame = nullptr;
    engine::Object* selectPanelRect = nullptr;
    engine::Label* amountText = nullptr;
    engine::Image* buttonImage = nullptr;
    std::string normalSprite = kNormalSprite;
    std::string pressedSprite = kPressedSprite;
    // The panel's grid of items and its line naming the level that opens the next bet.
    engine::LayoutGroup* itemGrid = nullptr;
    engine::Label* nextBetsText = nullptr;

    // The panel is open.
    bool showing() const { return _showing; }
    void show(bool shouldShow);
    void toggle() { show(!_showing); }
    void onClick();

    static std::unique_ptr<BetSelectButton> createPrefab();
    // The drop-down panel with one item per distinct ladder amount, wired to `button`; the caller
    // places it (after the other controls, so it opens over them) and sets selectPanelRect.
    static std::unique_ptr<engine::Object> createSelectPanel(BetSelectButton* button);
    // "More bets at level N" (kept on one line), or empty once the whole ladder is open.
    static std::string nextBetsLine(int level);
    // Sizes the panel to the bets the player's level opens, plus the line about the next one.
    void fitSelectPanel();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void onBetAmountSet(int amount);

    bool _showing = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _stateConnection;
    engine::ScopedConnection _betConnection;
    engine::ScopedConnection _goActionConnection;
    engine::ScopedConnection _userInfoConnection;
};
