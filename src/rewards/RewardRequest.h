#pragma once

#include <deque>
#include <functional>
#include <memory>

// One reward shown to the player: the opener's two callbacks and how to put it on screen. The credit
// (onParticlesComplete) runs at most once, whichever of the popup, a close, a quit or a dead popup
// gets there first; onClose runs once when the popup is gone.
class RewardRequest {
public:
    using Action = std::function<void()>;

    RewardRequest(Action onParticlesComplete, Action onClose,
                  std::function<void(std::shared_ptr<RewardRequest>)> show);

    // Runs the credit once; later calls do nothing.
    void particlesComplete();
    // Credits if that has not happened, then runs onClose once and lets the next reward show.
    void finish();
    bool particlesDone() const { return _particlesDone; }
    bool finished() const { return _finished; }

private:
    friend class RewardPopupQueue;

    Action _onParticlesComplete;
    Action _onClose;
    std::function<void(std::shared_ptr<RewardRequest>)> _show;
    bool _particlesDone = false;
    bool _finished = false;
};

// The reward and gift popups show one reward at a time. A second reward asked for while one is
// loading or on screen waits for it to close (opening the popup again would drop the request while
// it loads, or overwrite the callbacks of the one on screen), so every reward is shown and credited,
// in the order asked for.
class RewardPopupQueue {
public:
    using Action = RewardRequest::Action;

    // show gets the request once it is this reward's turn; it must end in request->finish().
    static std::shared_ptr<RewardRequest> enqueue(Action onParticlesComplete, Action onClose,
                                                  std::function<void(std::shared_ptr<RewardRequest>)> show);
    // Credits the reward on screen and every waiting one, in order, without closing anything: the
    // game is about to save for good (a normal quit, the app sent to the background).
    static void creditPending();
    // The reward on screen, or null.
    static RewardRequest* current();
    static std::size_t waiting();
    // Forgets every request without running it (tests).
    static void clear();

private:
    friend class RewardRequest;
    static void finished(RewardRequest* request);
    static void showNext();
};
