#pragma once

#include "server/storage/Storage.h"

#include <chrono>
#include <optional>

namespace server {

// The database could not be reached within the request's storage budget (a lock held elsewhere, every
// connection taken). Nothing was changed; the client may try again shortly.
class StorageBusy : public StorageError {
public:
    using StorageError::StorageError;
};

// How long the current request may wait on the database, all its statements, retries and the wait for
// a pooled connection together. Kept per thread: the service opens a scope around each request, and
// the storage layer asks it before every wait. Without a scope, waits fall back to their own bounds.
class StorageBudget {
public:
    using Clock = std::chrono::steady_clock;

    class Scope {
    public:
        // A nested scope can only shorten the budget of the one around it.
        explicit Scope(std::chrono::milliseconds budget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<Clock::time_point> _previous;
    };

    static std::optional<Clock::time_point> deadline();
    static bool expired();
    // Time left, or `fallback` when no scope is open; never negative.
    static std::chrono::milliseconds remaining(std::chrono::milliseconds fallback);
};

}  // namespace server
