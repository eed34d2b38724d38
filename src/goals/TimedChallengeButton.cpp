/*
 * Runs the lobby button that alternates a countdown with a text of its own. refresh looks up the
 * manager's display challenge and, depending on whether it has an end time, starts or stops the
 * alternation through _alternating. update then does the work over time, rewriting the countdown
 * about once a second and fading between the two labels at the end of each phase. Manager events
 * trigger a full refresh, while profile updates recheck just the lock.
 */
#include "goals/TimedChallengeButton.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengePopup.h"
#include "goals/TimedChallengeScreenContext.h"
#include "goals/TimedChallengeTexts.h"
#include "profile/UserInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

TimedChallengeButton::TimedChallengeButton(std::string name) : engine::Object(std::move(name)) {}

TimedChallengeButton::~TimedChallengeButton() = default;

void TimedChallengeButton::awake() {
    // From its creation on: the manager may finish starting before this button's first frame.
    subscribeToEvents(true);
    refresh();
}

// The event handlers hold a plain this pointer, so they must be disconnected before the button
// goes away.
void TimedChallengeButton::onDestroy() {
    subscribeToEvents(false);
}

void TimedChallengeButton::subscribeToEvents(bool subscribe) {
    // Repeated calls with the same value do nothing, so the handlers are not connected twice.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _init.disconnect();
        _display.disconnect();
        _profile.disconnect();
        return;
    }
    if (TimedChallengeManager* manager = TimedChallengeManager::instance()) {
        _init = engine::ScopedConnection(manager->InitEvent, [this] { refresh(); });
        _display = engine::ScopedConnection(manager->DisplayChallengeChangedEvent, [this](const std::string&) { refresh(); });
    }
    // A profile update can change the lock but not the challenge on display, so the running phase
    // is left alone.
    _profile = engine::ScopedConnection(velmora::data::UserInfo::instance()->UserInfoUpdatedEvent, [this] { refreshLock(); });
}

void TimedChallengeButton::refreshLock() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    // Without a manager the button counts as locked, in line with onClick, which then does
    // nothing.
    const bool locked = manager == nullptr || manager->locked();
    if (lockOverlay != nullptr) lockOverlay->setActive(locked);
    // Under the lock only the lock's own line shows.
    if (alternateText != nullptr) alternateText->setActive(!locked);
    // The timer is only switched off here; refresh switches it on, because that also requires an
    // end time.
    if (locked && timerText != nullptr) timerText->setActive(false);
    if (lockText != nullptr) lockText->setText(fmt::format("Unlock at lvl. {}", TimedChallengeManager::LEVEL_LOCK));
}

void TimedChallengeButton::refresh() {
    refreshLock();
    if (alternateText != nullptr) alternateText->setText(TimedChallengeScreenContext::current().alternateText);
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    TimedChallengeContext* shown = manager != nullptr ? manager->activeChallengeById(manager->currentDisplayId()) : nullptr;
    const bool hasEnd = shown != nullptr && shown->endDateTime().has_value();
    if (!hasEnd) {
        // Nothing to count down: the button's own text alone, steady.
        _alternating = false;
        if (timerText != nullptr) {
            // A fade still running would go on changing the label's alpha after it is reset below,
            // so fades are cancelled first.
            engine::Tween::cancel(timerText);
            timerText->setActive(false);
        }
        if (alternateText != nullptr) {
            engine::Tween::cancel(alternateText);
            alternateText->setAlpha(1);
        }
        return;
    }
    if (timerText != nullptr) timerText->setActive(manager == nullptr || !manager->locked());
    // Runs only when the alternation starts. Later refreshes, triggered by events, keep the
    // current phase instead of jumping back to the timer.
    if (!_alternating) {
        _alternating = true;
        _showingTimer = true;
        if (timerText != nullptr) timerText->setAlpha(1);
        if (alternateText != nullptr) alternateText->setAlpha(0);
        // A start at time 100 gives a first change at 105, then one about every 5.3 seconds:
        // 110.3, 115.6.
        _phaseEnds = (world() != nullptr ? world()->time().time : 0) + kFirstTimerSeconds;
    }
    refreshTimer();
}

void TimedChallengeButton::refreshTimer() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    TimedChallengeContext* shown = manager != nullptr ? manager->activeChallengeById(manager->currentDisplayId()) : nullptr;
    const auto end = shown != nullptr ? shown->endDateTime() : std::nullopt;
    if (!end) {
        if (timerText != nullptr) timerText->setActive(false);
        return;
    }
    // Here manager cannot be null, since end has a value only when the manager supplied a
    // challenge. The check comes before refresh, so refresh reads the display challenge as the
    // check leaves it.
    if (end->unixMs() < engine::Clock::nowMs()) {
        manager->checkActiveChallenges(true);
        refresh();
        return;
    }
    std::string text = fmt::format("{} LEFT", TimedChallengeTexts::timeLeft(*end));
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    if (timerText != nullptr) timerText->setText(text);
}

// The fades run one after the other: the old label goes out from 0 to 0.3 seconds, and the new one
// waits and comes in from 0.3 to 0.6. _showingTimer flips at the start, so it already names the
// incoming label during the fade.
void TimedChallengeButton::crossFade() {
    engine::Label* out = _showingTimer ? timerText : alternateText;
    engine::Label* in = _showingTimer ? alternateText : timerText;
    _showingTimer = !_showingTimer;
    if (out != nullptr) engine::Tween::alpha(out, 0, kFadeSeconds);
    if (in != nullptr) engine::Tween::alpha(in, 1, kFadeSeconds).setDelay(kFadeSeconds);
}

void TimedChallengeButton::update() {
    if (world() == nullptr) return;
    const double now = world()->time().time;
    // Limits the text update to about one per second; the initial value of zero lets the first
    // frame through.
    if (now >= _nextTimerRefresh) {
        _nextTimerRefresh = now + 1.0;
        if (_alternating) refreshTimer();
    }
    // _alternating is tested again because refreshTimer above may have called refresh, which can
    // end the alternation.
    if (_alternating && now >= _phaseEnds) {
        crossFade();
        _phaseEnds = now + kHoldSeconds;
    }
}

void TimedChallengeButton::onClick() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    // The lock is enforced here as well, so a click that gets through the overlay still opens
    // nothing.
    if (manager == nullptr || manager->locked()) return;
    TimedChallengePopup::open();
}
