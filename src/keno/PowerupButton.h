#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"
#include "keno/KenoGameState.h"

#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine

class KenoGame;

// Shows the player's powerups and starts one: ten power plays with far better red-ball odds. It stays
// pressed while the powerup runs.
class PowerupButton : public engine::Button {
public:
    static constexpr double kFadeDuration = 0.25;
    static constexpr const char* kPowerupSprite = "art/keno/powerup.svg";
    static constexpr const char* kDesatPowerupSprite = "art/keno/powerup_desat.svg";

    explicit PowerupButton(std::string name = "PowerupButton");
    ~PowerupButton() override;

    // Scene references (set by the prefab builder; the table is found above when unset).
    KenoGame* kenoGame = nullptr;
    engine::Image* glowOverlay = nullptr;
    engine::Image* pressedImage = nullptr;
    engine::Image* powerupImage = nullptr;
    engine::Label* amountText = nullptr;
    std::string powerupSprite = kPowerupSprite;
    // Shown while the player has no powerup to start and none running.
    std::string desatPowerupSprite = kDesatPowerupSprite;

    bool isSelected() const { return _isSelected; }

    void onClick();

    static std::unique_ptr<PowerupButton> createPrefab();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void refreshAmount();
    void setSelected(bool selected);

    bool _isSelected = false;
    bool _subscribedToEvents = false;

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _stateConnection;
    engine::ScopedConnection _activatedConnection;
    engine::ScopedConnection _endedConnection;
    engine::ScopedConnection _userInfoConnection;
};
