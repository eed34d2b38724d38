#pragma once

#include "engine/Object.h"
#include "engine/platform/SandboxAdNetwork.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

// The sandbox network's placeholder video: a full-screen card with a countdown and a progress bar,
// closable throughout. Played to the end it shows "Reward earned!" (rewarded ads) and closes itself.
// While it shows, the game beneath is paused as it is on a phone when an ad takes the screen.
class AdScreen : public engine::Object {
public:
    static constexpr int kSortingOrder = 950;
    // How long "Reward earned!" stays before the ad closes by itself.
    static constexpr double kRewardBannerSeconds = 1.0;

    explicit AdScreen(std::string name = "AdScreen");
    ~AdScreen() override;

    engine::Label* countdownText = nullptr;
    engine::Label* rewardText = nullptr;
    engine::Label* kindText = nullptr;
    engine::Image* progressFill = nullptr;
    engine::Button* closeButton = nullptr;

    static AdScreen* current();
    // The sandbox network's presenter.
    static void present(engine::SandboxAdNetwork::Showing showing);

    double remainingSeconds() const;
    bool rewarded() const { return _showing.rewarded; }
    bool finished() const { return _finished; }
    // The close button: ends the ad now, watched to the end only if the countdown had finished.
    void onCloseClicked();

    void update() override;

    static std::unique_ptr<AdScreen> createPrefab();

private:
    void end(bool watchedToTheEnd);
    void refresh();

    engine::SandboxAdNetwork::Showing _showing;
    double _elapsed = 0;
    double _nextLoopAt = 0;
    bool _finished = false;
    bool _ended = false;
};
