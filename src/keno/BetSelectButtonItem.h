#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine

class BetSelectButton;
class KenoGame;

// One bet in the bet panel. Shown only while the player's level opens its amount, usable only while
// the coins cover it; a tap sets the bet and closes the panel.
class BetSelectButtonItem : public engine::Button {
public:
    // The current bet stands out in the panel's own colours, lit like the bet button it sets.
    static constexpr const char* kSprite = "art/keno/bet_item.svg";
    static constexpr const char* kSelectedSprite = "art/keno/bet_item_selected.svg";
    static constexpr engine::Vec2 kSize{132, 56};

    explicit BetSelectButtonItem(int betAmount = 0, std::string name = "BetItem");
    ~BetSelectButtonItem() override;

    // Scene references (set by the prefab builder; the table is found above when unset).
    BetSelectButton* betSelectButton = nullptr;
    KenoGame* kenoGame = nullptr;
    engine::Image* buttonImage = nullptr;
    engine::Label* amountText = nullptr;

    int betAmount() const { return _betAmount; }
    // Its amount is the current bet.
    bool isSelected() const { return _isSelected; }

    void onClick();
    // Shown while the player's level opens the amount, usable while the coins cover it.
    void refreshFromProfile();

    // "BetItem_<amount>".
    static std::string objectName(int betAmount);
    static std::unique_ptr<BetSelectButtonItem> createPrefab(int betAmount);

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void setSelected(bool selected);

    int _betAmount = 0;
    bool _isSelected = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _betConnection;
    engine::ScopedConnection _userInfoConnection;
};
