/*
 * Gives the top bar's counters their shared behaviour: following the profile balance and animating
 * the label towards a new amount. start subscribes to profile updates, and each update runs
 * refresh, which passes the balance to the subclass's setAmount. The subclass sets _countFrom,
 * _countTarget and _counting around startCount; finishCount ends the count.
 */
#include "hud/BarCounterDisplay.h"

#include "engine/widgets/Label.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>

using velmora::data::UserInfo;

BarCounterDisplay::BarCounterDisplay(std::string name) : engine::Button(std::move(name)) {}

void BarCounterDisplay::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void BarCounterDisplay::start() {
    subscribeToEvents(true);
    refresh();
}

void BarCounterDisplay::onEnable() {
    // The first enable comes before start, which reads the balance itself.
    if (hasStarted()) refresh();
}

void BarCounterDisplay::onDestroy() {
    subscribeToEvents(false);
}

void BarCounterDisplay::subscribeToEvents(bool subscribe) {
    // A repeated call with the same value does nothing, so onSubscribed runs only on a real
    // change.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _userInfoUpdated =
            engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent, [this] { refresh(); });
    } else {
        _userInfoUpdated.disconnect();
    }
    onSubscribed(subscribe);
}

void BarCounterDisplay::refresh() {
    setAmount(profileAmount());
}

void BarCounterDisplay::startCount(double delay, double seconds) {
    _countTween.cancel();
    // Shows the starting amount at once, so the label is right during the delay too.
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(_countFrom));
    // Copied so that later changes to the fields cannot bend a tween already running.
    const int from = _countFrom;
    const int to = _countTarget;
    _countTween = engine::Tween::value(this, 0.0f, 1.0f, seconds);
    _countTween.setDelay(delay)
        .setOnUpdate([this, from, to](float t) {
            // Worked out in double, which keeps large balances exact and the subtraction from
            // overflowing. From 100 to 300 at t = 0.25 the label reads 150.
            const double value = from + (static_cast<double>(to) - from) * std::clamp(t, 0.0f, 1.0f);
            if (amountText != nullptr)
                amountText->setText(Utils::formatAmount(static_cast<long long>(value)));
        })
        .setOnComplete([this] { finishCount(); });
}

void BarCounterDisplay::finishCount() {
    if (!_counting) return;
    // Cleared first, so a call back into finishCount from the steps below returns at once and the
    // count lands only once.
    _counting = false;
    _countTween.cancel();
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(_countTarget));
    _lastAmount = _countTarget;
    onCountLanded();
}
