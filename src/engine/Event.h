#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ConnectionId = std::uint64_t;

// Multicast event. `raise` calls the handlers present when it starts, so a handler may add or remove
// handlers while it runs: handlers added during a raise are first called by the next raise, and a
// handler removed during a raise is not called later in that raise (its captures may already be gone;
// the handler object itself lives until the raise ends).
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    ConnectionId add(Handler handler) {
        auto slot = std::make_unique<Slot>();
        const ConnectionId id = ++_state->nextId;
        slot->id = id;
        slot->fn = std::move(handler);
        _state->slots.push_back(std::move(slot));
        return id;
    }

    // Returns false when no handler had that id.
    bool remove(ConnectionId id) { return _state->remove(id); }

    void clear() {
        State& state = *_state;
        for (auto& s : state.slots) s->alive = false;
        if (state.raising > 0) {
            state.dead = state.slots.size();
        } else {
            state.slots.clear();
            state.dead = 0;
        }
    }

    bool hasSubscribers() const { return count() > 0; }
    std::size_t count() const { return _state->slots.size() - _state->dead; }

    template <class... A>
    void raise(A&&... args) const {
        if (_state->slots.size() == _state->dead) return;
        // Keep the state alive too: a handler may destroy the object that owns this event.
        auto keep = _state;
        State& state = *keep;
        // The handlers present now, by position: while any raise runs, removed handlers are only
        // marked dead and added ones go to the end, so positions stay put without copying the list
        // (a board raises its events to eighty cells twenty times a round).
        const std::size_t present = state.slots.size();
        RaiseScope scope(state);
        for (std::size_t i = 0; i < present; ++i) {
            Slot* slot = state.slots[i].get();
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
        // unique_ptr: a handler running when the list grows must not be moved.
        std::vector<std::unique_ptr<Slot>> slots;
        // Raises under way, and slots marked dead whose removal waits for the last of them.
        int raising = 0;
        std::size_t dead = 0;

        bool remove(ConnectionId id) {
            for (auto it = slots.begin(); it != slots.end(); ++it) {
                Slot& slot = **it;
                if (slot.id != id || !slot.alive) continue;
                slot.alive = false;
                if (raising > 0) {
                    ++dead;
                } else {
                    slots.erase(it);
                }
                return true;
            }
            return false;
        }
        void sweep() {
            if (dead == 0) return;
            std::erase_if(slots, [](const std::unique_ptr<Slot>& slot) { return !slot->alive; });
            dead = 0;
        }
    };
    struct RaiseScope {
        explicit RaiseScope(State& s) : state(s) { ++state.raising; }
        ~RaiseScope() {
            if (--state.raising == 0) state.sweep();
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;
        State& state;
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
            if (auto state = weak.lock()) state->remove(id);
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
