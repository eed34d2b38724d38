/*
 * Runs one celebration at a time on an overlay that is inactive between wins. init restarts the
 * effects, fades the group in through show(true) and sets a timer for kDisplayTime. That timer
 * either offers the dismiss button or calls show(false), which ends by deactivating the overlay
 * and running _onComplete. The other way out is switchOff, reached when the table enters PLAYING
 * or the app enters IN_GAME, which drops the callback unrun. The coin positions and headline scale
 * recorded in awake are the end points the tweens return to.
 */
#include "keno/BigWinAnimation.h"

#include "app/GameState.h"
#include "app/MainGame.h"
#include "engine/Tween.h"
#include "engine/TweenTargets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"
#include "keno/KenoGame.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <cmath>
#include <string>

namespace {

constexpr double kHeadlineDuration = 0.75;
constexpr double kCoinDelay = 0.25;
constexpr double kCoinStagger = 0.05;
constexpr double kCoinFadeDuration = 0.5;
constexpr double kCoinDropDuration = 0.75;
constexpr float kCoinDropHeight = 200;

// Counting values are fractional while the number rolls up; players see whole coins.
std::string groupedAmount(double value) { return Utils::formatAmount(std::llround(value)); }

}  // namespace

BigWinAnimation::BigWinAnimation(std::string name) : engine::Object(std::move(name)) {}

BigWinAnimation::~BigWinAnimation() = default;

void BigWinAnimation::awake() {
    if (_kenoGame == nullptr) _kenoGame = findInParents<KenoGame>();
    for (engine::Object* coin : coins) {
        // A null coin still gets an entry, so index i means the same coin in both vectors.
        _coinRestPositions.push_back(coin != nullptr ? coin->localPosition() : engine::Vec3{});
    }
    // init enlarges the headline, so its resting scale has to be read before the first run.
    if (bigWinText != nullptr) _bigWinTextScale = bigWinText->localScale();
    subscribeToEvents(true);
    setActive(false);
}

void BigWinAnimation::onDestroy() {
    subscribeToEvents(false);
}

KenoGame* BigWinAnimation::kenoGame() const {
    if (_kenoGame != nullptr) return _kenoGame;
    if (KenoGame* game = findInParents<KenoGame>()) return game;
    return KenoGame::instance();
}

// Subscribing again only fills in the connection that is still absent. The flag turns true once
// both exist, and until then each init tries again.
void BigWinAnimation::subscribeToEvents(bool subscribe) {
    if (!subscribe) {
        _subscribedToEvents = false;
        _tableStateConnection.disconnect();
        _appStateConnection.disconnect();
        return;
    }
    // The table and the root may come to exist after the overlay does, so each is connected once it is there.
    if (!_tableStateConnection.connected()) {
        if (KenoGame* game = kenoGame()) {
            _tableStateConnection =
                engine::ScopedConnection(game->KenoGameStateChangedEvent, [this](KenoGameState s) {
                    if (s == KenoGameState::PLAYING) switchOff();
                });
        }
    }
    if (!_appStateConnection.connected()) {
        if (auto* root = velmora::system::MainGame::instance()) {
            _appStateConnection = engine::ScopedConnection(
                root->StateChangedEvent, [this](velmora::system::GameState, velmora::system::GameState now) {
                    if (now == velmora::system::GameState::IN_GAME) switchOff();
                });
        }
    }
    _subscribedToEvents = _tableStateConnection.connected() && _appStateConnection.connected();
}

// Tweens are cancelled by the object they are bound to, so cancelling this object alone would stop
// the display timer but leave the count-up, headline, fade and coins running.
void BigWinAnimation::stopAnimations() {
    engine::Tween::cancel(this);
    for (engine::Object* o : {static_cast<engine::Object*>(canvasGroup), bigWinText,
                              static_cast<engine::Object*>(winAmountText)}) {
        if (o != nullptr) engine::Tween::cancel(o);
    }
    for (engine::Object* coin : coins) {
        if (coin != nullptr) engine::Tween::cancel(coin);
    }
}

void BigWinAnimation::switchOff() {
    stopAnimations();
    _onComplete = nullptr;
    if (coinVortex != nullptr) coinVortex->stop();
    setActive(false);
}

// A call during a running celebration restarts it: the earlier timer and fade are cancelled, and
// the earlier callback is replaced without being run.
void BigWinAnimation::init(int amountWon, bool isMega, bool persistent, OnComplete onComplete) {
    if (!_subscribedToEvents) subscribeToEvents(true);
    stopAnimations();
    _onComplete = std::move(onComplete);
    setActive(true);
    if (coinVortex != nullptr) {
        coinVortex->setActive(isMega);
        if (isMega) {
            coinVortex->clear();
            coinVortex->play();
        }
    }
    if (mainText != nullptr) mainText->setText(isMega ? "MEGA BIG WIN" : "BIG WIN");
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::BIG_WIN);

    // This also hides a dismiss button left over from an earlier persistent run.
    show(true);

    if (bigWinText != nullptr) {
        bigWinText->setLocalScale(_bigWinTextScale * 3.0f);
        engine::Tween::scale(bigWinText, _bigWinTextScale, kHeadlineDuration)
            .setEase(engine::EaseType::EASE_OUT_BACK);
    }

    if (winAmountText != nullptr) {
        winAmountText->setText("+0");
        winAmountText->setLocalScale(0);
        const engine::Ref<engine::Label> label = winAmountText->refAs<engine::Label>();
        // The count runs in float, which holds every whole number only up to 16,777,216; a win of
        // 16,777,217 would end one short without the integer written on completion.
        engine::Tween::value(winAmountText, 0.0f, static_cast<float>(amountWon), kCountDuration)
            .setDelay(kCountDelay)
            .setOnUpdate([label](float value) {
                if (engine::Label* l = label.get()) l->setText(std::string("+").append(groupedAmount(value)));
            })
            .setOnComplete([label, amountWon] {
                // The float count can stop a hair short of a large amount; the last figure is exact.
                if (engine::Label* l = label.get())
                    l->setText(std::string("+").append(groupedAmount(amountWon)));
            });
        engine::Tween::scale(winAmountText, engine::Vec3::one(), kCountDuration)
            .setDelay(kCountDelay)
            .setEase(engine::EaseType::EASE_OUT_QUAD);
    }

    const engine::Ref<engine::Object> vortex =
        coinVortex != nullptr ? coinVortex->ref() : engine::Ref<engine::Object>();
    for (std::size_t i = 0; i < coins.size(); ++i) {
        engine::Object* coin = coins[i];
        if (coin == nullptr) continue;
        const engine::Vec3 rest =
            i < _coinRestPositions.size() ? _coinRestPositions[i] : coin->localPosition();
        // With twelve coins the last one starts at 0.25 + 11 * 0.05 = 0.8 s and lands at 1.55 s,
        // well before the display timer fires.
        const double delay = kCoinDelay + kCoinStagger * static_cast<double>(i);
        if (auto* fade = dynamic_cast<engine::AlphaTarget*>(coin)) {
            fade->setAlpha(0);
            engine::Tween::alpha(coin, 1, kCoinFadeDuration).setDelay(delay);
        }
        // The start is measured from the recorded rest position, so a coin interrupted in mid-fall
        // does not drift on the next run.
        coin->setLocalPosition(rest + engine::Vec3{0, kCoinDropHeight, 0});
        engine::Tween::move(coin, rest, kCoinDropDuration)
            .setDelay(delay)
            .setEase(engine::EaseType::EASE_OUT_BOUNCE)
            .setOnComplete([vortex] {
                if (auto* emitter = dynamic_cast<engine::ParticleEmitter*>(vortex.get())) emitter->stop();
            });
    }

    engine::Timer::after(this, kDisplayTime, [this, persistent] {
        if (persistent) {
            if (dismissButton != nullptr) dismissButton->setActive(true);
        } else {
            show(false);
        }
    });
}

void BigWinAnimation::show(bool shouldShow) {
    if (dismissButton != nullptr) dismissButton->setActive(!shouldShow);
    if (canvasGroup == nullptr) {
        if (!shouldShow) {
            // The callback is moved out and the member cleared before it runs, so a callback that
            // calls init again does not have its new completion wiped.
            OnComplete done = std::move(_onComplete);
            _onComplete = nullptr;
            setActive(false);
            if (done) done();
        }
        return;
    }
    // Cancelling the running fade drops its completion too, so showing the overlay during a
    // fade-out keeps that fade from deactivating it later.
    engine::Tween::cancel(canvasGroup);
    auto fade = engine::Tween::alpha(canvasGroup, shouldShow ? 1.0f : 0.0f, kFadeTime);
    if (!shouldShow) {
        fade.setOnComplete([this] {
            OnComplete done = std::move(_onComplete);
            _onComplete = nullptr;
            if (coinVortex != nullptr) coinVortex->stop();
            setActive(false);
            if (done) done();
        });
    }
}
