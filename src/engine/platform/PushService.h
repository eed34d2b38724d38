#pragma once

#include "engine/Event.h"

#include <functional>
#include <map>
#include <string>

namespace engine {

// A push-messaging client as the game sees it: a dependency check (with a repair), a registration
// token, and messages carrying a text-to-text data map. Every event is raised on the game thread.
//
// Messages carry the relay's sequence number so that a receiver can apply each one exactly once: it
// ignores numbers it has already applied, applies the rest in one durable write together with the
// number, and only then acknowledges, after which the service never hands that message out again.
class PushService {
public:
    enum class DependencyStatus : int {
        AVAILABLE = 0,
        UNAVAILABLE_DISABLED = 1,
        UNAVAILABLE_MISSING = 2,
        UNAVAILABLE_UPDATING = 3,
        UNAVAILABLE_OTHER = 4,
    };
    using Data = std::map<std::string, std::string>;
    struct Message {
        long long seq = 0;
        Data data;
    };

    virtual ~PushService() = default;

    virtual DependencyStatus checkDependencies() = 0;
    // Tries to make the service available; `done` runs on the game thread when the attempt is over.
    virtual void fixDependencies(std::function<void()> done) = 0;
    // Starts registration and delivery. Messages numbered `lastApplied` or lower are not delivered.
    virtual void start(long long lastApplied) = 0;
    // Messages up to and including `seq` are applied and stored; the service may forget them.
    virtual void acknowledge(long long seq) = 0;
    virtual void stop() = 0;

    Event<std::string> TokenReceivedEvent;
    Event<Message> MessageReceivedEvent;

    // The installed service, or null (no push messages this run). Not owned.
    static PushService* instance();
    static void setInstance(PushService* service);
};

const char* toString(PushService::DependencyStatus status);

}  // namespace engine
