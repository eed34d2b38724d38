#pragma once

#include "engine/platform/PushService.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Push messages relayed by a game server: POST {base}/{device}/token for the registration token, then
// long-polls GET {base}/{device}/messages?after=N&wait=S and POST {base}/{device}/ack {"upTo":n}. It has
// its own HTTP connection on its own thread, so the long-poll never shows as a pending game request.
// Failed or unreadable replies are retried after 1 s, doubling to 60 s; an acknowledgement that fails
// is sent again with the next one.
class RelayPushService : public PushService {
public:
    struct Options {
        // e.g. "http://127.0.0.1:8787/push/v1"
        std::string baseUrl;
        std::string device;
        // The Authorization header's value.
        std::string authorization;
        int waitSeconds = 25;
        double firstBackoffSeconds = 1;
        double maxBackoffSeconds = 60;
    };
    using Dispatcher = std::function<void(std::function<void()>)>;
    // Read on the game thread when the service is checked and started: the device's identity is only
    // known once the game has fixed it.
    using OptionsProvider = std::function<Options()>;

    RelayPushService(OptionsProvider options, Dispatcher postToGameThread);
    ~RelayPushService() override;

    DependencyStatus checkDependencies() override;
    void fixDependencies(std::function<void()> done) override;
    void start(long long lastApplied) override;
    void acknowledge(long long seq) override;
    void stop() override;

    // What one reply of the messages route holds; nothing for a reply that does not read as one. Only
    // messages with a positive seq and a data object of texts are kept; others are dropped.
    static std::optional<std::vector<Message>> parseMessages(const std::string& body);
    // The token of a token reply; nothing when it is not one.
    static std::optional<std::string> parseToken(const std::string& body);

private:
    struct Reply {
        long status = 0;
        std::string body;
        // Given up for an acknowledgement or a stop, not failed.
        bool interrupted = false;
        bool ok() const { return status == 200; }
    };
    void run();
    Reply request(const std::string& method, const std::string& url, const std::string& body,
                  long timeoutSeconds, bool yieldToAck);
    // Sleeps, waking early on stop; false once stopping.
    bool pause(double seconds);
    void sendPendingAck();

    OptionsProvider _provider;
    Options _options;
    Dispatcher _post;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    bool _started = false;
    // The last acknowledgement goes out even though the service is stopping.
    bool _flushing = false;
    long long _after = 0;
    std::optional<long long> _ackPending;
    std::thread _thread;
    // Closures posted to the game thread do nothing once this service is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace engine
