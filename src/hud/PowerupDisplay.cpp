#include "hud/PowerupDisplay.h"

#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>

using velmora::data::UserInfo;

PowerupDisplay::PowerupDisplay(std::string name) : engine::Button(std::move(name)) {}

void PowerupDisplay::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void PowerupDisplay::start() {
    subscribeToEvents(true);
    refresh();
}

void PowerupDisplay::onEnable() {
    if (hasStarted()) refresh();
}

void PowerupDisplay::onDestroy() {
    subscribeToEvents(false);
}

void PowerupDisplay::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _userInfoUpdated =
            engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent, [this] { refresh(); });
    } else {
        _userInfoUpdated.disconnect();
    }
}

void PowerupDisplay::refresh() {
    setAmount(UserInfo::instance()->Powerups());
}

void PowerupDisplay::setAmount(int amount) {
    if (_counting && amount == _countTarget) return;
    finishCount();
    if (amount == _lastAmount) return;
    const int from = std::max(_lastAmount, 0);
    _counting = true;
    _countTarget = amount;
    _countTween = engine::Tween::value(this, 0.0f, 1.0f, kCountSeconds);
    _countTween
        .setOnUpdate([this, from, amount](float t) {
            const double value = from + (static_cast<double>(amount) - from) * std::clamp(t, 0.0f, 1.0f);
            if (amountText != nullptr)
                amountText->setText(Utils::formatAmount(static_cast<long long>(value)));
        })
        .setOnComplete([this] { finishCount(); });
}

void PowerupDisplay::finishCount() {
    if (!_counting) return;
    _counting = false;
    _countTween.cancel();
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(_countTarget));
    _lastAmount = _countTarget;
}

void PowerupDisplay::onClick() {
    TopHud::openStore(OutOfPopup::DisplayPage::POWERUPS);
}
