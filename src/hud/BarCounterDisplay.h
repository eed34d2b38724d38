#pragma once

#include "engine/Event.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"

#include <string>

namespace engine {
class Label;
}  // namespace engine

// What the top bar's counters share: a profile balance on a label, read again on every profile
// change and whenever the counter shows again, that counts from the amount shown to each new one.
// A tap runs onClick.
class BarCounterDisplay : public engine::Button {
public:
    // Layout reference (set by the prefab builder).
    engine::Label* amountText = nullptr;

    // The amount last shown in full; −1 before the first one.
    int lastAmount() const { return _lastAmount; }
    virtual void setAmount(int amount) = 0;
    virtual void onClick() = 0;

    void subscribeToEvents(bool subscribe);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

protected:
    explicit BarCounterDisplay(std::string name);

    // The balance this counter shows.
    virtual int profileAmount() const = 0;
    virtual void onSubscribed(bool /*subscribed*/) {}
    // After a count has landed on its amount.
    virtual void onCountLanded() {}

    void refresh();
    // Counts the label from _countFrom to _countTarget after `delay`, over `seconds`.
    void startCount(double delay, double seconds);
    // Lands a count that is still running on its amount, as if it had run to the end.
    void finishCount();

    int _lastAmount = -1;
    bool _subscribedToEvents = false;
    bool _counting = false;
    int _countFrom = 0;
    int _countTarget = 0;
    engine::TweenHandle _countTween;

private:
    engine::ScopedConnection _userInfoUpdated;
    engine::ScopedConnection _clickConnection;
};
