#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Label;
}  // namespace engine

// The table's challenge button: hidden while challenges are locked; opens the challenges screen and
// warns when no active challenge counts at the bet just set.
class TimedChallengeNavButton : public engine::Object {
public:
    static constexpr float kSize = 140;

    explicit TimedChallengeNavButton(std::string name = "TimedChallengeNavButton");
    ~TimedChallengeNavButton() override;

    engine::Button* button = nullptr;
    engine::Object* betWarningPanel = nullptr;
    engine::Label* betWarningText = nullptr;

    void refresh();
    void onBetSet(int bet);
    void onClick();

    void awake() override;
    void onDestroy() override;

    static std::unique_ptr<TimedChallengeNavButton> createPrefab();

private:
    void subscribeToEvents(bool subscribe);

    bool _subscribedToEvents = false;
    engine::ScopedConnection _init, _display, _bet, _profile;
};
