/*
 * Runs a timed placeholder ad and reports whether it was watched through. present() adds a screen
 * to the main world, hands it the showing and pauses the application; update() then adds up frame
 * time, which refresh() turns into countdown and bar. Running out of time and the close button
 * both lead to end(), which resumes the application and answers the requester.
 */
#include "store/AdScreen.h"

#include "engine/World.h"
#include "engine/platform/Audio.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "util/SoundBank.h"

#include <algorithm>
#include <cmath>

namespace {

AdScreen* currentScreen = nullptr;

}  // namespace

AdScreen::AdScreen(std::string name) : engine::Object(std::move(name)) {}

AdScreen::~AdScreen() {
    // Cleared only if it still points here, so a late destruction leaves a newer screen
    // registered.
    if (currentScreen == this) currentScreen = nullptr;
}

AdScreen* AdScreen::current() {
    return currentScreen;
}

void AdScreen::present(engine::SandboxAdNetwork::Showing showing) {
    engine::World* world = engine::World::main();
    // With no world to show it in, the ad counts as closed unwatched, so the requester still gets
    // an answer.
    if (world == nullptr) {
        if (showing.closed) showing.closed(false);
        return;
    }
    auto* screen = static_cast<AdScreen*>(world->add(createPrefab()));
    currentScreen = screen;
    screen->_showing = std::move(showing);
    if (screen->kindText != nullptr)
        screen->kindText->setText(screen->_showing.rewarded ? "Watch to the end for your reward"
                                                            : "Advertisement");
    screen->refresh();
    world->setApplicationPaused(true);
}

double AdScreen::remainingSeconds() const {
    return std::max(0.0, _showing.videoSeconds - _elapsed);
}

void AdScreen::update() {
    if (_ended) return;
    const double dt = world() != nullptr ? world()->time().deltaTime : 0;
    _elapsed += dt;
    if (_elapsed >= _nextLoopAt) {
        engine::Audio::instance()->playOneShot(SoundBank::kVideoLoopClip, 0.6f);
        _nextLoopAt += SoundBank::kVideoLoopSeconds;
    }
    // A rewarded 30 s video finishes at 30 and ends at 31, after the banner; one without a reward
    // ends here at 30.
    if (!_finished && _elapsed >= _showing.videoSeconds) {
        _finished = true;
        if (rewardText != nullptr) rewardText->setActive(_showing.rewarded);
        if (!_showing.rewarded) {
            end(true);
            return;
        }
    }
    if (_finished && _elapsed >= _showing.videoSeconds + kRewardBannerSeconds) {
        end(true);
        return;
    }
    refresh();
}

void AdScreen::refresh() {
    const double remaining = remainingSeconds();
    if (countdownText != nullptr)
        countdownText->setText(_finished ? "" : std::to_string(static_cast<int>(std::ceil(remaining))));
    if (progressFill != nullptr) {
        // A video of zero length shows a full bar instead of dividing by zero.
        const float fraction = _showing.videoSeconds > 0
                                   ? static_cast<float>(std::min(1.0, _elapsed / _showing.videoSeconds))
                                   : 1.0f;
        progressFill->setFillAmount(fraction);
    }
}

void AdScreen::onCloseClicked() {
    // While the banner shows, _finished is already true, so closing then still counts as watched.
    end(_finished);
}

void AdScreen::end(bool watchedToTheEnd) {
    if (_ended) return;
    _ended = true;
    if (currentScreen == this) currentScreen = nullptr;
    if (engine::World* w = world()) w->setApplicationPaused(false);
    // The callback is taken out before destroy() and runs last, so an ad it presents is not undone
    // by this cleanup.
    auto closed = std::move(_showing.closed);
    _showing.closed = nullptr;
    destroy();
    if (closed) closed(watchedToTheEnd);
}
