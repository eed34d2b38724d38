/*
 * Turns balance changes into effects on the coin label. A gain goes through setAmount(), which
 * ends a count in progress, tints and punches the label and starts a new count; onCountLanded()
 * then fades the tint back to white. The table's big-win event only retimes a count that is
 * already running, so the table must be followed before the event is raised.
 */
#include "hud/CoinDisplay.h"

#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "keno/BigWinAnimation.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>

using velmora::data::UserInfo;

CoinDisplay::CoinDisplay(std::string name) : BarCounterDisplay(std::move(name)) {}

void CoinDisplay::awake() {
    // A transform that is already set, as the prefab does, is kept.
    if (amountTextTransform == nullptr) amountTextTransform = amountText;
    BarCounterDisplay::awake();
}

void CoinDisplay::start() {
    subscribeToEvents(true);
    followTable();
    refresh();
}

void CoinDisplay::followTable() {
    KenoGame* table = KenoGame::instance();
    // The held reference makes a repeat call for the same table do nothing; a new table replaces
    // both the reference and the connection.
    if (table == nullptr || _followedTable.get() == table) return;
    _followedTable = table->ref();
    _bigWinConnection = engine::ScopedConnection(table->BigWinEvent, [this](int /*amount*/, bool /*isMega*/) {
        countWith(BigWinAnimation::kCountDelay, BigWinAnimation::kCountDuration);
    });
}

void CoinDisplay::onSubscribed(bool subscribed) {
    if (subscribed) return;
    _bigWinConnection.disconnect();
    // Cleared along with the connection: if it stayed, followTable() would return early for the
    // same table and never reconnect.
    _followedTable = {};
}

int CoinDisplay::profileAmount() const {
    return UserInfo::instance()->Coins();
}

float CoinDisplay::punchScale(long long gain, long long bet) {
    // Strict comparisons, largest first: at a bet of 100, a gain of 801 gives 1.5, 800 gives 1.3
    // and 100 gives 1.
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
    // A negative _lastAmount counts as 0, so going from -1 to 500 is a gain of 500.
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
    // With no gain being counted there is nothing to retime, and the label stays as it is.
    if (!_counting) return;
    startCount(delay, seconds);
}

void CoinDisplay::onCountLanded() {
    if (amountText == nullptr) return;
    // The gain tint and the fade back drive the same colour, so the first must stop before the
    // second starts.
    _colorTween.cancel();
    _colorTween = engine::Tween::color(amountText, engine::Color::white(), kColorBackSeconds);
    _colorTween.setDelay(kColorBackDelaySeconds);
}

void CoinDisplay::punch(float scale) {
    if (amountTextTransform == nullptr) return;
    _punchTween.cancel();
    // Captured by value, so both stages scale the same object even if amountTextTransform is
    // changed in between.
    engine::Object* label = amountTextTransform;
    _punchTween = engine::Tween::scale(label, {scale, scale, scale}, kPunchSeconds);
    _punchTween.setEase(engine::EaseType::EASE_OUT_QUAD).setOnComplete([this, label] {
        // The way back takes over _punchTween, so a new punch cancels whichever stage is running.
        _punchTween = engine::Tween::scale(label, engine::Vec3::one(), kPunchBackSeconds);
        _punchTween.setDelay(kPunchHoldSeconds).setEase(engine::EaseType::EASE_IN_OUT_SINE);
    });
}

void CoinDisplay::onClick() {
    TopHud::openStore(OutOfPopup::DisplayPage::COINS);
}
