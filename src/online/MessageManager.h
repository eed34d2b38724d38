#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/platform/PushService.h"

#include <string>

// The push-message receiver: once the first login of a run has finished it starts the push service,
// hands the push token to the server and credits the gifts push messages carry. A scene object of the
// main scene.
//
// A gift is applied exactly once: a message whose number is not above the last one applied is only
// acknowledged again; otherwise its amounts and its number land in the profile in one device write,
// and only after that write is it acknowledged to the relay.
class MessageManager : public engine::Object {
public:
    using DependencyStatus = engine::PushService::DependencyStatus;
    static constexpr float kPopupDelaySeconds = 2.0f;

    explicit MessageManager(std::string name = "MessageManager");
    ~MessageManager() override;

    static MessageManager* instance() { return _instance; }

    // Until the first check: unavailable for another reason.
    DependencyStatus dependencyStatus() const { return _dependencyStatus; }
    // tryInit has run in this run (it acts once).
    bool initialized() const { return _initialized; }

    // Starts the push service; later calls in the same run do nothing.
    void tryInit();

    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const engine::PushService::Message& message);

    // The whole text as a decimal integer (an optional sign, then digits); 0 for anything else.
    static long long parseAmount(const std::string& text);

    void onDestroy() override;

private:
    void registerHandlers(engine::PushService& push);
    void releaseInstance();

    DependencyStatus _dependencyStatus = DependencyStatus::UNAVAILABLE_OTHER;
    bool _initialized = false;
    engine::ScopedConnection _tokenConnection;
    engine::ScopedConnection _messageConnection;

    static MessageManager* _instance;
};
