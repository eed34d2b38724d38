#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace engine {

enum class Key : int { NONE = 0, BACK, ENTER, SPACE, F12 };

enum class PointerPhase : int { DOWN = 0, MOVE, UP, CANCEL };

// One raw pointer sample in canvas pixels (y up), as the host or a test delivers it.
struct PointerSample {
    int pointerId = 0;
    PointerPhase phase = PointerPhase::DOWN;
    Vec2 position{};
};

// Raw input queued between frames and handed out in the World's input phase. Thread: game thread only.
class Input {
public:
    void queuePointer(PointerSample sample) { _queuedPointers.push_back(sample); }
    void pointerDown(Vec2 p, int id = 0) { queuePointer({id, PointerPhase::DOWN, p}); }
    void pointerMove(Vec2 p, int id = 0) { queuePointer({id, PointerPhase::MOVE, p}); }
    void pointerUp(Vec2 p, int id = 0) { queuePointer({id, PointerPhase::UP, p}); }
    void queueKeyDown(Key key) { _queuedKeys.push_back(key); }

    // True during the one frame after the key went down.
    bool getKeyDown(Key key) const { return _keysDownThisFrame.count(key) != 0; }
    const std::vector<PointerSample>& pointersThisFrame() const { return _pointersThisFrame; }
    // A pointer is down, or went down during this frame (a tap quicker than a frame still counts).
    bool anyPointerHeld() const {
        if (!_heldPointers.empty()) return true;
        for (const PointerSample& sample : _pointersThisFrame) {
            if (sample.phase == PointerPhase::DOWN) return true;
        }
        return false;
    }

    // The widget layer installs the router that turns samples into pointer events on objects.
    using Router = std::function<void(const std::vector<PointerSample>&)>;
    void setRouter(Router router) { _router = std::move(router); }

    // Drag threshold in canvas pixels before a press becomes a drag.
    int dragThreshold() const { return _dragThreshold; }
    void setDragThreshold(int pixels) { _dragThreshold = pixels < 0 ? 0 : pixels; }

    // Called by the World once per frame.
    void beginFrame() {
        _keysDownThisFrame.clear();
        for (Key k : _queuedKeys) _keysDownThisFrame.insert(k);
        _queuedKeys.clear();
        _pointersThisFrame.swap(_queuedPointers);
        _queuedPointers.clear();
        for (const PointerSample& sample : _pointersThisFrame) {
            if (sample.phase == PointerPhase::DOWN) _heldPointers.insert(sample.pointerId);
            if (sample.phase == PointerPhase::UP || sample.phase == PointerPhase::CANCEL)
                _heldPointers.erase(sample.pointerId);
        }
        if (_router && !_pointersThisFrame.empty()) _router(_pointersThisFrame);
    }

private:
    std::vector<PointerSample> _queuedPointers;
    std::vector<PointerSample> _pointersThisFrame;
    std::vector<Key> _queuedKeys;
    std::set<Key> _keysDownThisFrame;
    std::set<int> _heldPointers;
    Router _router;
    int _dragThreshold = 10;
};

}  // namespace engine
