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
    static constexpr engine::Color kSelectedBackground{0.75f, 0.75f, 0.75f, 1};
    static constexpr engine::Color kBackground{0, 0, 0, 1};
    static constexpr engine::Vec2 kSize{190, 84};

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

    // "BetItem_<amount>".
    static std::string objectName(int betAmount);
    static std::unique_ptr<BetSelectButtonItem> createPrefab(int betAmount);

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void refreshFromProfile();
    void setSelected(bool selected);

    int _betAmount = 0;
    bool _isSelected = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _betConnection;
    engine::ScopedConnection _userInfoConnection;
};
