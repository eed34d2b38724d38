/*
 * Runs reward popups one at a time: requests wait in a single process-wide queue, and each is
 * handed to its own show callback when its turn comes. Closing a request credits it if needed,
 * runs its close callback, then reports back to the queue, which starts the next one. The queue
 * state has no lock, so calls must not overlap across threads.
 */
#include "rewards/RewardRequest.h"

#include <utility>
#include <vector>

namespace {

struct QueueState {
    std::shared_ptr<RewardRequest> current;
    std::deque<std::shared_ptr<RewardRequest>> waiting;
    bool showing = false;
};

QueueState& state() {
    static QueueState s;
    return s;
}

}  // namespace

RewardRequest::RewardRequest(Action onParticlesComplete, Action onClose,
                             std::function<void(std::shared_ptr<RewardRequest>)> show)
    : _onParticlesComplete(std::move(onParticlesComplete)),
      _onClose(std::move(onClose)),
      _show(std::move(show)) {}

void RewardRequest::particlesComplete() {
    if (_particlesDone) return;
    _particlesDone = true;
    // The flag is set and the callback moved out before it runs, so a credit that calls back in
    // here finds nothing left to do.
    Action credit = std::move(_onParticlesComplete);
    _onParticlesComplete = nullptr;
    if (credit) credit();
}

void RewardRequest::finish() {
    if (_finished) return;
    particlesComplete();
    _finished = true;
    Action onClose = std::move(_onClose);
    _onClose = nullptr;
    if (onClose) onClose();
    // Keep this last: the queue may hold the only reference to this object and drop it inside the
    // call.
    RewardPopupQueue::finished(this);
}

std::shared_ptr<RewardRequest> RewardPopupQueue::enqueue(
    Action onParticlesComplete, Action onClose, std::function<void(std::shared_ptr<RewardRequest>)> show) {
    auto request =
        std::make_shared<RewardRequest>(std::move(onParticlesComplete), std::move(onClose), std::move(show));
    state().waiting.push_back(request);
    if (!state().current) showNext();
    return request;
}

void RewardPopupQueue::creditPending() {
    // A credit may ask for another reward; walk a copy.
    std::vector<std::shared_ptr<RewardRequest>> pending;
    if (state().current) pending.push_back(state().current);
    for (const auto& r : state().waiting) pending.push_back(r);
    // Credited requests stay queued; when one is finished later, its done flag stops a second
    // credit.
    for (const auto& r : pending) r->particlesComplete();
}

RewardRequest* RewardPopupQueue::current() {
    return state().current.get();
}

std::size_t RewardPopupQueue::waiting() {
    return state().waiting.size();
}

void RewardPopupQueue::clear() {
    state().current.reset();
    state().waiting.clear();
    state().showing = false;
}

void RewardPopupQueue::finished(RewardRequest* request) {
    QueueState& s = state();
    if (s.current.get() == request) {
        s.current.reset();
        showNext();
        return;
    }
    // Finished before its turn (credited and closed by a quit path): it no longer waits.
    for (auto it = s.waiting.begin(); it != s.waiting.end(); ++it) {
        if (it->get() == request) {
            s.waiting.erase(it);
            return;
        }
    }
}

void RewardPopupQueue::showNext() {
    QueueState& s = state();
    // A show that finishes at once (no popup layer) starts the next from inside this loop's call;
    // the flag keeps that to one level.
    if (s.showing) return;
    s.showing = true;
    while (!s.current && !s.waiting.empty()) {
        s.current = s.waiting.front();
        s.waiting.pop_front();
        // This copy keeps the request alive when finishing inside show resets current.
        std::shared_ptr<RewardRequest> request = s.current;
        auto show = std::move(request->_show);
        request->_show = nullptr;
        if (show) {
            show(request);
        } else {
            // With no show callback nothing else would finish the request, and the queue would
            // stall behind it.
            request->finish();
        }
    }
    s.showing = false;
}
