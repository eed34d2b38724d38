#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class CanvasGroup;
class Label;
}  // namespace engine

class KenoBoard;
class KenoGame;
class PayoutsNotif;

// Under the board: one light per pick that lights as picks are drawn, the status line ("GOOD LUCK!",
// "TRY AGAIN!", "YOU WON\n…"), and a line that says what the last draw did until the picks change
// ("4 of 6 matched — won 50"). A tap opens the pay table for the current picks and bet.
class MatchedNumbersPanel : public engine::Object {
public:
    static constexpr const char* kGoodLuck = "GOOD LUCK!";
    static constexpr const char* kTryAgain = "TRY AGAIN!";

    explicit MatchedNumbersPanel(std::string name = "MatchedNumbersPanel");

    KenoGame* kenoGame = nullptr;
    KenoBoard* kenoBoard = nullptr;
    engine::Label* displayText = nullptr;
    engine::Label* summaryText = nullptr;
    PayoutsNotif* payoutsNotif = nullptr;
    std::vector<engine::CanvasGroup*> matchedNumbers;
    std::vector<engine::Object*> matchedNumberHighlights;
    engine::Button* button = nullptr;

    int currentMatches() const { return _currentMatches; }
    void onPanelClick() { updatePaytable(); }
    void updatePaytable();
    void updateMatchedNumbers();
    // One light per pick the room allows; the rest of the row is hidden.
    void updateLightCount();
    void reset();

    // Builds the panel into the table's canvas, under the board.
    static MatchedNumbersPanel* buildInto(engine::Object* canvas);

    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void onStateChanged(int state);
    void onWon(int amount);
    void onLost();
    void showSummary();
    void clearSummary();

    int _currentMatches = 0;
    int _redBallMultiplier = 1;
    int _roundPicks = 0;
    bool _subscribedToEvents = false;
    std::vector<engine::ScopedConnection> _connections;
};
