#pragma once

#include <memory>

namespace engine {

// Weak handle to a scene object. Reads null as soon as the object has been destroyed (from the
// destroy() call on, not only once its memory is released), so delayed work aimed at it never runs.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(std::weak_ptr<void> token, T* ptr) : _token(std::move(token)), _ptr(ptr) {}

    T* get() const { return _ptr != nullptr && !_token.expired() ? _ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }
    // True for a handle that once pointed somewhere, even if the target is gone.
    bool wasSet() const { return _ptr != nullptr; }
    void reset() {
        _token.reset();
        _ptr = nullptr;
    }

    template <class U>
    Ref<U> cast() const {
        return Ref<U>(_token, dynamic_cast<U*>(_ptr));
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    std::weak_ptr<void> _token;
    T* _ptr = nullptr;
};

}  // namespace engine
