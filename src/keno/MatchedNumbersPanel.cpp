/*
 * Keeps a row of lights and two text lines in step with a keno round by listening to the game and
 * the board. start() subscribes and draws the first state, and onDestroy() drops the
 * subscriptions. When play begins, the panel zeroes the match count and records the number of
 * picks; match events then light the next highlight, and the win or loss event builds the summary
 * from those stored values. Between rounds, changes to the picks clear the summary and refade the
 * lights. The scene pointers must be set before start(), since the subscriptions are made there.
 */
#include "keno/MatchedNumbersPanel.h"

#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "keno/KenoGameState.h"
#include "keno/PayTableRows.h"
#include "keno/PayoutsNotif.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <cmath>

MatchedNumbersPanel::MatchedNumbersPanel(std::string name) : engine::Object(std::move(name)) {}

void MatchedNumbersPanel::start() {
    subscribeToEvents(true);
    updateLightCount();
    updateMatchedNumbers();
}

void MatchedNumbersPanel::onDestroy() {
    subscribeToEvents(false);
}

void MatchedNumbersPanel::subscribeToEvents(bool subscribe) {
    // A repeated call with the same value does nothing. The flag is set even when the game or
    // board is null, so assigning them later and calling this again with true would connect
    // nothing.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    // Destroying the scoped connections is what unsubscribes; the lambdas capture this, so they
    // must not outlive the panel.
    _connections.clear();
    if (!subscribe) return;
    auto hidePaytable = [this] {
        if (payoutsNotif != nullptr && payoutsNotif->showing()) payoutsNotif->hide();
    };
    if (kenoGame != nullptr) {
        _connections.emplace_back(kenoGame->KenoGameStateChangedEvent,
                                  [this](KenoGameState state) { onStateChanged(static_cast<int>(state)); });
        _connections.emplace_back(kenoGame->WonEvent, [this](int amount) { onWon(amount); });
        _connections.emplace_back(kenoGame->LoseEvent, [this] { onLost(); });
        _connections.emplace_back(kenoGame->BetAmountSetEvent, [hidePaytable](int, bool, bool) { hidePaytable(); });
        // Each red ball doubles the multiplier: 3 balls give 1 << 3 = 8. The cap of 30 keeps the
        // shifted bit inside a 32-bit int.
        _connections.emplace_back(kenoGame->RedBallPayoutMultipliedEvent, [this](int redBalls) {
            _redBallMultiplier = 1 << std::min(redBalls, 30);
        });
    }
    if (kenoBoard != nullptr) {
        _connections.emplace_back(kenoBoard->ResetEvent, [this] { reset(); });
        _connections.emplace_back(kenoBoard->BoardInitEvent, [this] { updateLightCount(); });
        // The count before the increment is the index of the next light, so the first match lights
        // index 0. Matches beyond the last light are still counted for the summary.
        _connections.emplace_back(kenoBoard->MatchedNumberEvent, [this] {
            if (_currentMatches >= 0 && _currentMatches < static_cast<int>(matchedNumberHighlights.size()))
                matchedNumberHighlights[static_cast<std::size_t>(_currentMatches)]->setActive(true);
            ++_currentMatches;
        });
        // What the last draw did stands until the picks change.
        _connections.emplace_back(kenoBoard->NumberSelectedEvent, [this, hidePaytable](int, bool byAutoPick) {
            if (!byAutoPick) hidePaytable();
            clearSummary();
            updateMatchedNumbers();
        });
        _connections.emplace_back(kenoBoard->NumberUnselectedEvent, [this, hidePaytable](int) {
            hidePaytable();
            clearSummary();
            updateMatchedNumbers();
        });
        _connections.emplace_back(kenoBoard->AutoPickEvent, [this] {
            clearSummary();
            updateMatchedNumbers();
        });
        _connections.emplace_back(kenoBoard->PicksClearedEvent, [this] {
            clearSummary();
            updateMatchedNumbers();
        });
    }
}

// The summary text is left standing, so a board reset alone does not wipe the result of the last
// draw.
void MatchedNumbersPanel::reset() {
    _currentMatches = 0;
    if (payoutsNotif != nullptr && payoutsNotif->showing()) payoutsNotif->hide();
    for (engine::Object* highlight : matchedNumberHighlights) highlight->setActive(false);
}

void MatchedNumbersPanel::updateMatchedNumbers() {
    // Fades left from an earlier call would compete with the new ones for the same alpha.
    engine::Tween::cancelByName("matchedNumberFade");
    const int picks = kenoBoard != nullptr ? static_cast<int>(kenoBoard->selectedNumbers().size()) : 0;
    for (std::size_t i = 0; i < matchedNumbers.size(); ++i) {
        engine::Tween::alpha(matchedNumbers[i], static_cast<int>(i) < picks ? 1.0f : 0.5f, 0.3).setName("matchedNumberFade");
    }
}

void MatchedNumbersPanel::updateLightCount() {
    // Without a board, or with a limit of zero or less, the whole row is shown.
    const int allowed = kenoBoard != nullptr ? kenoBoard->maxSelectsAllowed() : 0;
    for (std::size_t i = 0; i < matchedNumbers.size(); ++i)
        matchedNumbers[i]->setActive(allowed <= 0 || static_cast<int>(i) < allowed);
}

void MatchedNumbersPanel::updatePaytable() {
    if (payoutsNotif == nullptr || kenoBoard == nullptr || kenoGame == nullptr) return;
    const int picks = static_cast<int>(kenoBoard->selectedNumbers().size());
    if (picks < 1) return;
    payoutsNotif->init(picks, kenoGame->currentBetAmount());
}

void MatchedNumbersPanel::onStateChanged(int state) {
    if (state != static_cast<int>(KenoGameState::PLAYING)) return;
    reset();
    clearSummary();
    _redBallMultiplier = 1;
    // Taken as play starts, so the summary reports the picks the round began with.
    _roundPicks = kenoBoard != nullptr ? static_cast<int>(kenoBoard->selectedNumbers().size()) : 0;
    if (displayText == nullptr) return;
    // A win message stays a second into the next round; a loss gives way at once.
    if (displayText->text() == kTryAgain) {
        displayText->setText(kGoodLuck);
    } else {
        engine::Timer::after(this, 1.0, [this] {
            if (displayText != nullptr) displayText->setText(kGoodLuck);
        });
    }
}

void MatchedNumbersPanel::onWon(int amount) {
    // The flight starts at the status line, or at the panel itself when there is none.
    if (TopHud* hud = TopHud::instance()) hud->showWinningsPlosion(displayText != nullptr ? static_cast<engine::Object*>(displayText) : this, amount);
    if (displayText != nullptr) {
        // The tween hands over the amount counted so far, not a fraction of it.
        engine::Tween::value(this, 0.0f, static_cast<float>(amount), 0.25).setOnUpdate([this](float t) {
            if (displayText != nullptr)
                displayText->setText(fmt::format("YOU WON\n{}", static_cast<int>(t)));
        });
    }
    showSummary();
    if (summaryText != nullptr)
        summaryText->setText(PayTableRows::roundSummary(_roundPicks, _currentMatches, amount, _redBallMultiplier));
}

void MatchedNumbersPanel::onLost() {
    if (displayText != nullptr) displayText->setText(kTryAgain);
    showSummary();
    // A loss passes amount 0 and multiplier 1, whatever red balls were drawn.
    if (summaryText != nullptr) summaryText->setText(PayTableRows::roundSummary(_roundPicks, _currentMatches, 0, 1));
}

void MatchedNumbersPanel::showSummary() {
    if (summaryText != nullptr) summaryText->setActive(true);
}

void MatchedNumbersPanel::clearSummary() {
    if (summaryText != nullptr) summaryText->setText("");
}
