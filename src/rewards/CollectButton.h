#pragma once

#include "engine/Clock.h"
#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Label;
}  // namespace engine
namespace velmora::data {
class UserInfo;
}

// The free collect on the top bar. Ready: it collects. While the four hours run it shows the time
// left and offers one "double dip" (a video for a second collect of the base amount); once that is
// used it leads to the store's coin page. Taps are ignored while a collect or double dip is under way.
class CollectButton : public engine::Button {
public:
    // The countdown is refreshed on frames whose number is a multiple of this.
    static constexpr int kTimerFrames = 30;

    explicit CollectButton(std::string name = "CollectButton");

    // Layout references (set by the prefab builder).
    velmora::data::UserInfo* _userInfo = nullptr;
    engine::Object* collectButton = nullptr;
    engine::Object* collectButtonOutline = nullptr;
    engine::Object* doubleDipButton = nullptr;
    engine::Label* timerText = nullptr;
    engine::Label* timerTextDoubleDip = nullptr;

    void onClick();
    void updateTimer();
    void onUserInfoUpdated();

    // A double dip asked for and not yet credited (the video, then its reward popup).
    bool doubleDipInFlow() const;

    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<CollectButton> createPrefab();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void startDoubleDip();
    void rewardDoubleDip(int request);

    engine::DateTime _nextCollect{};
    bool _subscribedToEvents = false;
    engine::ScopedConnection _userInfoUpdated;
    engine::ScopedConnection _clickConnection;

    enum class DoubleDip : int { IDLE = 0, WAITING_FOR_AD, REWARDING };
    DoubleDip _doubleDip = DoubleDip::IDLE;
    // Each request gets a number; only the latest one's ad completion pays.
    int _doubleDipRequest = 0;
    double _doubleDipRequestedAt = 0;
};
