#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "hud/BarCounterDisplay.h"

#include <memory>
#include <string>

namespace engine {
class Label;
}  // namespace engine

// The top bar's coin balance. Gains light the label up, count up to the new balance and, at the
// table, punch the label by how big the gain is against the bet; spending shows the new balance at
// once. A tap opens the store on its coins page.
class CoinDisplay : public BarCounterDisplay {
public:
    static constexpr double kCountSeconds = 0.5;
    static constexpr double kGainColorSeconds = 0.4;
    static constexpr double kColorBackDelaySeconds = 0.25;
    static constexpr double kColorBackSeconds = 2.0;
    static constexpr double kPunchSeconds = 0.4;
    static constexpr double kPunchHoldSeconds = 0.25;
    static constexpr double kPunchBackSeconds = 2.0;
    // (99, 191, 255)
    static constexpr engine::Color kGainColor{99.0f / 255.0f, 191.0f / 255.0f, 1.0f, 1.0f};

    explicit CoinDisplay(std::string name = "CoinDisplay");

    // The label's object, which the punch scales; taken from amountText when the display is created.
    engine::Object* amountTextTransform = nullptr;

    void setAmount(int amount) override;
    void onClick() override;
    // A big win's overlay counts the win up after `delay` over `seconds`; a gain still counting on
    // the bar is retimed to count with it, so the bar never shows the new balance first.
    void countWith(double delay, double seconds);

    // How far a gain punches the label at a bet: 1.5, 1.3, 1.2 or 1.1 above 8, 5, 3 and 1 bets;
    // 1 (no punch) for smaller gains.
    static float punchScale(long long gain, long long bet);

    static std::unique_ptr<CoinDisplay> createPrefab();

    void awake() override;
    void start() override;

protected:
    int profileAmount() const override;
    void onSubscribed(bool subscribed) override;
    void onCountLanded() override;

private:
    void punch(float scale);
    // Follows the big wins of the table there is now (the bar outlives tables in tests and restarts).
    void followTable();

    engine::TweenHandle _colorTween;
    engine::TweenHandle _punchTween;
    engine::ScopedConnection _bigWinConnection;
    engine::Ref<engine::Object> _followedTable;
};
