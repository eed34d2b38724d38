#pragma once

#include "engine/Object.h"

#include <string>

// The push-message receiver: once the first login of a run has finished it starts the push service,
// keeps the push token for the server and credits the gifts that push messages carry. A scene object
// of the main scene.
//
// There is no push service in this build yet: tryInit() records that it ran and that push messages
// are unavailable, so a run without them behaves as a device whose push service is missing.
class MessageManager : public engine::Object {
public:
    // The push service's answer to the availability check.
    enum class DependencyStatus : int { AVAILABLE = 0, UNAVAILABLE_OTHER = 1 };

    explicit MessageManager(std::string name = "MessageManager");
    ~MessageManager() override;

    static MessageManager* instance() { return _instance; }

    // Until the first check: unavailable for another reason.
    DependencyStatus dependencyStatus() const { return _dependencyStatus; }
    // tryInit has run in this run (it acts once).
    bool initialized() const { return _initialized; }

    // Starts the push service; later calls in the same run do nothing.
    void tryInit();

    void onDestroy() override;

private:
    void releaseInstance();

    DependencyStatus _dependencyStatus = DependencyStatus::UNAVAILABLE_OTHER;
    bool _initialized = false;

    static MessageManager* _instance;
};
