#pragma once

#include "hud/BarCounterDisplay.h"

#include <memory>
#include <string>

// The top bar's powerup count: it counts to every new count, up or down. A tap opens the store on
// its powerups page.
class PowerupDisplay : public BarCounterDisplay {
public:
    static constexpr double kCountSeconds = 0.25;

    explicit PowerupDisplay(std::string name = "PowerupDisplay");

    void setAmount(int amount) override;
    void onClick() override;

    static std::unique_ptr<PowerupDisplay> createPrefab();

protected:
    int profileAmount() const override;
};
