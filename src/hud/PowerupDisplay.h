#pragma once

#include "engine/Event.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

namespace engine {
class Label;
}  // namespace engine

// The top bar's powerup count: it counts to every new count, up or down. A tap opens the store on
// its powerups page.
class PowerupDisplay : public engine::Button {
public:
    static constexpr double kCountSeconds = 0.25;

    explicit PowerupDisplay(std::string name = "PowerupDisplay");

    // Layout reference (set by the prefab builder).
    engine::Label* amountText = nullptr;

    // The count last shown in full; −1 before the first one.
    int lastAmount() const { return _lastAmount; }
    void setAmount(int amount);
    void onClick();

    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<PowerupDisplay> createPrefab();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void refresh();
    void finishCount();

    int _lastAmount = -1;
    bool _subscribedToEvents = false;
    bool _counting = false;
    int _countTarget = 0;
    engine::TweenHandle _countTween;
    engine::ScopedConnection _userInfoUpdated;
    engine::ScopedConnection _clickConnection;
};
