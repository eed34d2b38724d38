/*
 * Declares the lobby button with its layout pointers, timing constants and the state of the
 * alternation. Events and the frame update both act on that state, and the times are in seconds of
 * world time.
 */
#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Label;
}  // namespace engine

// The lobby's challenge button: locked below level 5; otherwise it opens the challenges screen and
// alternates the display challenge's time left with its own text.
class TimedChallengeButton : public engine::Object {
public:
    static constexpr float kWidth = 500;
    static constexpr float kHeight = 120;
    static constexpr double kFirstTimerSeconds = 5.0;
    // Counted from the start of a fade: after 0.3 out and 0.3 in, the new label stays fully
    // visible for about 4.7 seconds.
    static constexpr double kHoldSeconds = 5.3;
    static constexpr double kFadeSeconds = 0.3;

    explicit TimedChallengeButton(std::string name = "TimedChallengeButton");
    ~TimedChallengeButton() override;

    engine::Button* button = nullptr;
    // Filled by createPrefab. The code checks the labels and the overlay for null before using
    // them.
    engine::Label* timerText = nullptr;
    engine::Label* alternateText = nullptr;
    engine::Object* lockOverlay = nullptr;
    engine::Label* lockText = nullptr;

    void refresh();
    void onClick();
    // Tells which label the current phase belongs to, and stays true while no alternation runs for
    // the first time.
    bool showingTimer() const { return _showingTimer; }

    void awake() override;
    void update() override;
    void onDestroy() override;

    static std::unique_ptr<TimedChallengeButton> createPrefab();

private:
    void subscribeToEvents(bool subscribe);
    void refreshLock();
    void refreshTimer();
    void crossFade();

    bool _subscribedToEvents = false;
    bool _alternating = false;
    bool _showingTimer = true;
    // World times at which the next cross-fade and the next countdown update are due.
    double _phaseEnds = 0;
    double _nextTimerRefresh = 0;
    engine::ScopedConnection _init, _display, _profile;
};
