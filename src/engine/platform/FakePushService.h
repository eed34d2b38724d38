#pragma once

#include "engine/platform/PushService.h"

#include <vector>

namespace engine {

// Tests drive this one by hand: they set the dependency answers, deliver tokens and messages, and read
// what was started and acknowledged.
class FakePushService : public PushService {
public:
    DependencyStatus status = DependencyStatus::AVAILABLE;
    // What the status becomes once fixDependencies has run.
    DependencyStatus statusAfterFix = DependencyStatus::AVAILABLE;
    int checks = 0;
    int fixes = 0;
    bool started = false;
    long long startedAfter = -1;
    std::vector<long long> acknowledged;

    DependencyStatus checkDependencies() override {
        ++checks;
        return status;
    }
    void fixDependencies(std::function<void()> done) override {
        ++fixes;
        status = statusAfterFix;
        if (done) done();
    }
    void start(long long lastApplied) override {
        started = true;
        startedAfter = lastApplied;
    }
    void acknowledge(long long seq) override { acknowledged.push_back(seq); }
    void stop() override { started = false; }

    void deliverToken(const std::string& token) { TokenReceivedEvent.raise(token); }
    void deliver(long long seq, Data data) { MessageReceivedEvent.raise(Message{seq, std::move(data)}); }
};

}  // namespace engine
