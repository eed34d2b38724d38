#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

namespace engine {
class Label;
}  // namespace engine

// The top bar's coin balance. Gains light the label up, count up to the new balance and, at the
// table, punch the label by how big the gain is against the bet; spending shows the new balance at
// once. A tap opens the store on its coins page.
class CoinDisplay : public engine::Button {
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

    // Layout reference (set by the prefab builder).
    engine::Label* amountText = nullptr;
    // The label's object, which the punch scales; taken from amountText when the display is created.
    engine::Object* amountTextTransform = nullptr;

    // The balance last shown in full; −1 before the first one.
    int lastAmount() const { return _lastAmount; }
    void setAmount(int amount);
    void onClick();
    // A big win's overlay counts the win up after `delay` over `seconds`; a gain still counting on
    // the bar is retimed to count with it, so the bar never shows the new balance first.
    void countWith(double delay, double seconds);

    // How far a gain punches the label at a bet: 1.5, 1.3, 1.2 or 1.1 above 8, 5, 3 and 1 bets;
    // 1 (no punch) for smaller gains.
    static float punchScale(long long gain, long long bet);

    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<CoinDisplay> createPrefab();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void refresh();
    // Lands a count that is still running on its balance, as if it had run to the end.
    void finishCount();
    void punch(float scale);
    // Follows the big wins of the table there is now (the bar outlives tables in tests and restarts).
    void followTable();
    void startCount(double delay, double seconds);

    int _lastAmount = -1;
    bool _subscribedToEvents = false;
    bool _counting = false;
    int _countFrom = 0;
    int _countTarget = 0;
    engine::TweenHandle _countTween;
    engine::TweenHandle _colorTween;
    engine::TweenHandle _punchTween;
    engine::ScopedConnection _userInfoUpdated;
    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _bigWinConnection;
    engine::Ref<engine::Object> _followedTable;
};
