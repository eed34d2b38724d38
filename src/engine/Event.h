#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ConnectionId = std::uint64_t;

// Multicast event. `raise` walks a snapshot of the handlers, so a handler may add or remove handlers
// while it runs: handlers added during a raise are first called by the next raise, and a handler
// removed during a raise is not called later in that raise (its captures may already be gone).
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    ConnectionId add(Handler handler) {
        auto slot = std::make_shared<Slot>();
        slot->id = ++_state->nextId;
        slot->fn = std::move(handler);
        _state->slots.push_back(slot);
        return slot->id;
    }

    // Returns false when no handler had that id.
    bool remove(ConnectionId id) {
        auto& slots = _state->slots;
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                slots.erase(it);
                return true;
            }
        }
        return false;
    }

    void clear() {
        for (auto& s : _state->slots) s->alive = false;
        _state->slots.clear();
    }

    bool hasSubscribers() const { return !_state->slots.empty(); }
    std::size_t count() const { return _state->slots.size(); }

    template <class... A>
    void raise(A&&... args) const {
        if (_state->slots.empty()) return;
        // Keep the state alive too: a handler may destroy the object that owns this event.
        auto keep = _state;
        auto snapshot = keep->slots;
        for (auto& slot : snapshot) {
            if (slot->alive) slot->fn(args...);
        }
    }

private:
    struct Slot {
        ConnectionId id = 0;
        bool alive = true;
        Handler fn;
    };
    struct State {
        ConnectionId nextId = 0;
        std::vector<std::shared_ptr<Slot>> slots;
    };

    friend class ScopedConnection;

    std::shared_ptr<State> _state;
};

// Removes its handler when it goes out of scope; safe if the event has already died.
class ScopedConnection {
public:
    ScopedConnection() = default;
    template <class... Args, class F>
    ScopedConnection(Event<Args...>& event, F&& handler) {
        ConnectionId id = event.add(std::forward<F>(handler));
        std::weak_ptr<typename Event<Args...>::State> weak = event._state;
        _disconnect = [weak, id] {
            if (auto state = weak.lock()) {
                auto& slots = state->slots;
                for (auto it = slots.begin(); it != slots.end(); ++it) {
                    if ((*it)->id == id) {
                        (*it)->alive = false;
                        slots.erase(it);
                        break;
                    }
                }
            }
        };
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ScopedConnection(ScopedConnection&& o) noexcept : _disconnect(std::move(o._disconnect)) { o._disconnect = nullptr; }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            disconnect();
            _disconnect = std::move(o._disconnect);
            o._disconnect = nullptr;
        }
        return *this;
    }
    ~ScopedConnection() { disconnect(); }

    void disconnect() {
        if (_disconnect) {
            auto fn = std::move(_disconnect);
            _disconnect = nullptr;
            fn();
        }
    }
    bool connected() const { return static_cast<bool>(_disconnect); }

private:
    std::function<void()> _disconnect;
};

}  // namespace engine
