#include "hud/CoinDisplay.h"

#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "keno/BigWinAnimation.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>

using velmora::data::UserInfo;

CoinDisplay::CoinDisplay(std::string name) : engine::Button(std::move(name)) {}

void CoinDisplay::awake() {
    if (amountTextTransform == nullptr) amountTextTransform = amountText;
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void CoinDisplay::start() {
    subscribeToEvents(true);
    followTable();
    refresh();
}

void CoinDisplay::followTable() {
    KenoGame* table = KenoGame::instance();
    if (table == nullptr || _followedTable.get() == table) return;
    _followedTable = table->ref();
    _bigWinConnection = engine::ScopedConnection(table->BigWinEvent, [this](int /*amount*/, bool /*isMega*/) {
        countWith(BigWinAnimation::kCountDelay, BigWinAnimation::kCountDuration);
    });
}

void CoinDisplay::onEnable() {
    // The first enable comes before start, which reads the balance itself.
    if (hasStarted()) refresh();
}

void CoinDisplay::onDestroy() {
    subscribeToEvents(false);
}

void CoinDisplay::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _userInfoUpdated =
            engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent, [this] { refresh(); });
    } else {
        _userInfoUpdated.disconnect();
        _bigWinConnection.disconnect();
        _followedTable = {};
    }
}

void CoinDisplay::refresh() {
    setAmount(UserInfo::instance()->Coins());
}

float CoinDisplay::punchScale(long long gain, long long bet) {
    if (gain > 8 * bet) return 1.5f;
    if (gain > 5 * bet) return 1.3f;
    if (gain > 3 * bet) return 1.2f;
    if (gain > bet) return 1.1f;
    return 1.0f;
}

void CoinDisplay::setAmount(int amount) {
    // Every profile change reads the balance again; one that leaves it alone must not restart the count.
    if (_counting && amount == _countTarget) return;
    finishCount();
    if (amount == _lastAmount) return;
    const int old = std::max(_lastAmount, 0);

    if (amount <= old) {
        if (amountText != nullptr) amountText->setText(Utils::formatAmount(amount));
        _lastAmount = amount;
        return;
    }

    if (amountText != nullptr) {
        _colorTween.cancel();
        _colorTween = engine::Tween::color(amountText, kGainColor, kGainColorSeconds);
    }
    if (const KenoGame* table = KenoGame::instance()) {
        const float scale = punchScale(static_cast<long long>(amount) - old, table->currentBetAmount());
        if (scale > 1.0f) punch(scale);
    }
    // The table credits a big win just before it raises it: be listening by then.
    if (_subscribedToEvents) followTable();

    _counting = true;
    _countFrom = old;
    _countTarget = amount;
    startCount(0, kCountSeconds);
}

void CoinDisplay::countWith(double delay, double seconds) {
    if (!_counting) return;
    startCount(delay, seconds);
}

void CoinDisplay::startCount(double delay, double seconds) {
    _countTween.cancel();
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(_countFrom));
    const int from = _countFrom;
    const int to = _countTarget;
    _countTween = engine::Tween::value(this, 0.0f, 1.0f, seconds);
    _countTween.setDelay(delay)
        .setOnUpdate([this, from, to](float t) {
            const double value = from + (static_cast<double>(to) - from) * std::clamp(t, 0.0f, 1.0f);
            if (amountText != nullptr)
                amountText->setText(Utils::formatAmount(static_cast<long long>(value)));
        })
        .setOnComplete([this] { finishCount(); });
}

void CoinDisplay::finishCount() {
    if (!_counting) return;
    _counting = false;
    _countTween.cancel();
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(_countTarget));
    _lastAmount = _countTarget;
    if (amountText != nullptr) {
        _colorTween.cancel();
        _colorTween = engine::Tween::color(amountText, engine::Color::white(), kColorBackSeconds);
        _colorTween.setDelay(kColorBackDelaySeconds);
    }
}

void CoinDisplay::punch(float scale) {
    if (amountTextTransform == nullptr) return;
    _punchTween.cancel();
    engine::Object* label = amountTextTransform;
    _punchTween = engine::Tween::scale(label, {scale, scale, scale}, kPunchSeconds);
    _punchTween.setEase(engine::EaseType::EASE_OUT_QUAD).setOnComplete([this, label] {
        _punchTween = engine::Tween::scale(label, engine::Vec3::one(), kPunchBackSeconds);
        _punchTween.setDelay(kPunchHoldSeconds).setEase(engine::EaseType::EASE_IN_OUT_SINE);
    });
}

void CoinDisplay::onClick() {
    TopHud::openStore(OutOfPopup::DisplayPage::COINS);
}
