/*
 * Turns pointer samples into callbacks on scene objects. The constructor registers the instance
 * for its World and installs process() as the input router; process() keeps one state per pointer
 * id and passes each sample to the down, move or up handler. These raycast against the reversed
 * draw order, update hover, and then call the handlers that were remembered at press time. Targets
 * are held as Refs and resolved again before each callback, because a callback may destroy or
 * deactivate objects. A cancelAll() made from inside a callback is put off until the current
 * sample is finished.
 */
#include "engine/widgets/EventSystem.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/DrawOrder.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Selectable.h"

#include <algorithm>

namespace engine {

namespace {

// One map for the whole process, created on first use, so that of() can find a system from its
// World alone.
std::map<const World*, EventSystem*>& registry() {
    static std::map<const World*, EventSystem*> systems;
    return systems;
}

Ref<Object> refTo(Object* o) {
    return o != nullptr ? o->ref() : Ref<Object>();
}

bool live(Object* o) {
    return o != nullptr && o->activeInHierarchy() && !o->isDestroyed();
}

// Callers resolve the handler right before using it, so an object that was destroyed or became
// inactive during an earlier callback gets no further events.
PointerHandler* handlerOf(Object* o) {
    return live(o) ? dynamic_cast<PointerHandler*>(o) : nullptr;
}

}  // namespace

const char* toString(PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::NONE: return "NONE";
        case PointerEventKind::DOWN: return "DOWN";
        case PointerEventKind::UP: return "UP";
        case PointerEventKind::CLICK: return "CLICK";
        case PointerEventKind::ENTER: return "ENTER";
        case PointerEventKind::EXIT: return "EXIT";
        case PointerEventKind::BEGIN_DRAG: return "BEGIN_DRAG";
        case PointerEventKind::DRAG: return "DRAG";
        case PointerEventKind::END_DRAG: return "END_DRAG";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new kind is not listed.
    return "UNKNOWN";
}

EventSystem::EventSystem(World& world) : _world(world) {
    auto& systems = registry();
    if (systems.count(&world) != 0) Log::warn("a second EventSystem replaces the first for this world");
    systems[&world] = this;
    // The router captures this, so it must be removed before the instance goes away; the
    // destructor does that.
    _world.input().setRouter([this](const std::vector<PointerSample>& samples) { process(samples); });
}

EventSystem::~EventSystem() {
    auto& systems = registry();
    auto it = systems.find(&_world);
    // Only the registered instance cleans up. If a second system has taken over, destroying the
    // first must not remove the second's entry or router.
    if (it != systems.end() && it->second == this) {
        systems.erase(it);
        _world.input().setRouter(nullptr);
    }
}

EventSystem* EventSystem::of(const World* world) {
    if (world == nullptr) return nullptr;
    auto& systems = registry();
    auto it = systems.find(world);
    return it != systems.end() ? it->second : nullptr;
}

// --- raycasting --------------------------------------------------------------------------------------

bool EventSystem::raycastable(Object* object, Vec2 position) const {
    // Inactive objects and disabled canvases need no test here, because the candidates come from
    // DrawOrder, which leaves them out.
    if (!object->isRaycastTarget() || !object->containsWorldPoint(position)) return false;
    if (!effectiveBlocksRaycasts(object)) return false;
    // A child can stick out of a clipping ancestor, so its own rect is not enough: the point must
    // also lie inside each clipping scroll view and mask above it.
    for (Object* p = object->parent(); p != nullptr; p = p->parent()) {
        if (auto* view = dynamic_cast<ScrollView*>(p);
            view != nullptr && view->clipsContent() && !view->containsWorldPoint(position)) {
            return false;
        }
        if (auto* mask = dynamic_cast<RectMask*>(p); mask != nullptr && !mask->containsWorldPoint(position)) return false;
    }
    return true;
}

std::vector<Object*> EventSystem::raycastAll(Vec2 position) const {
    std::vector<Object*> hits;
    const std::vector<Object*> order = DrawOrder::collect(_world);
    // DrawOrder lists back to front, so walking it in reverse meets the topmost object first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (raycastable(*it, position)) hits.push_back(*it);
    }
    return hits;
}

Object* EventSystem::raycast(Vec2 position) const {
    const std::vector<Object*> order = DrawOrder::collect(_world);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (raycastable(*it, position)) return *it;
    }
    return nullptr;
}

Object* EventSystem::findHandler(Object* from, PointerEventKind kind) {
    for (Object* o = from; o != nullptr; o = o->parent()) {
        if (PointerHandler* h = handlerOf(o); h != nullptr && h->handlesPointer(kind)) return o;
    }
    return nullptr;
}

// --- selection ---------------------------------------------------------------------------------------

void EventSystem::setSelected(Object* object) {
    Object* old = _selected.get();
    if (old == object) return;
    // Stored before the callbacks, so onDeselect already sees the new selection, and a nested call
    // with the same object returns early.
    _selected = refTo(object);
    if (auto* s = dynamic_cast<Selectable*>(old)) s->onDeselect();
    // The deselect handler may already have moved the selection on.
    if (object != nullptr && _selected.get() == object) {
        if (auto* s = dynamic_cast<Selectable*>(object)) s->onSelect();
    }
}

InputField* EventSystem::focusedInputField() const {
    auto* field = dynamic_cast<InputField*>(_selected.get());
    return field != nullptr && field->isFocused() ? field : nullptr;
}

// --- pointer state queries ---------------------------------------------------------------------------

bool EventSystem::isPointerDown(int pointerId) const {
    auto it = _pointers.find(pointerId);
    return it != _pointers.end() && it->second.down;
}

bool EventSystem::isDragging(int pointerId) const {
    auto it = _pointers.find(pointerId);
    return it != _pointers.end() && it->second.data.dragging;
}

Object* EventSystem::hovered(int pointerId) const {
    auto it = _pointers.find(pointerId);
    // This is the object the last raycast hit, whether or not it handles ENTER or EXIT;
    // state.hovered holds the handlers.
    return it != _pointers.end() ? it->second.hit.get() : nullptr;
}

// --- routing -----------------------------------------------------------------------------------------

void EventSystem::fillData(PointerState& state) {
    // The event data carries raw pointers, so they are refreshed from the Refs before a callback
    // instead of being kept from an earlier one.
    state.data.pressed = state.pressHandler.get();
    state.data.pressTarget = state.pressTarget.get();
    state.data.dragTarget = state.dragHandler.get();
    state.data.hit = state.hit.get();
}

void EventSystem::process(const std::vector<PointerSample>& samples) {
    _processing = true;
    for (const PointerSample& sample : samples) {
        PointerState& state = _pointers[sample.pointerId];
        state.data.pointerId = sample.pointerId;
        switch (sample.phase) {
            case PointerPhase::DOWN: handleDown(state, sample.position); break;
            case PointerPhase::MOVE: handleMove(state, sample.position); break;
            case PointerPhase::UP: handleUp(state, sample.position, false); break;
            case PointerPhase::CANCEL: handleUp(state, sample.position, true); break;
        }
        // Touch ids are often fresh per touch; forget pointers that hold nothing.
        auto it = _pointers.find(sample.pointerId);
        // The state reference may dangle after this erase, so nothing below may use it.
        if (it != _pointers.end() && !it->second.down && it->second.hovered.empty()) _pointers.erase(it);
        if (_cancelPending) {
            // With the flag still set, cancelAll() would only mark itself as pending again. It
            // runs before the next sample, which then starts with no pointers held.
            _processing = false;
            _cancelPending = false;
            cancelAll();
            _processing = true;
        }
    }
    _processing = false;
}

void EventSystem::handleDown(PointerState& state, Vec2 position) {
    // A second down without an up (a lost sample): end the first press without a click.
    if (state.down) handleUp(state, state.data.position, true);

    state.data.delta = position - state.data.position;
    state.data.position = position;
    state.data.pressPosition = position;
    state.data.pressTime = _world.time().time;
    state.data.dragging = false;

    Object* hit = raycast(position);
    state.hit = refTo(hit);
    updateHover(state, hit);

    // A DOWN handler anywhere up the chain is preferred, even over a nearer object that handles
    // only CLICK. The CLICK search is the fallback that lets click-only widgets take the press.
    Object* press = findHandler(hit, PointerEventKind::DOWN);
    if (press == nullptr) press = findHandler(hit, PointerEventKind::CLICK);
    // Compares with the press handler and not the raw hit, so pressing a plain child of the
    // selected widget keeps the selection.
    if (Object* selected = _selected.get(); selected != nullptr && selected != press) setSelected(nullptr);

    state.down = true;
    state.eligibleForClick = true;
    state.pressTarget = refTo(hit);
    state.pressHandler = refTo(press);
    state.dragHandler = refTo(findHandler(hit, PointerEventKind::DRAG));

    // The drag target hears about the press before onPointerDown is sent, and well before any
    // movement makes it a real drag.
    if (PointerHandler* drag = handlerOf(state.dragHandler.get())) {
        fillData(state);
        drag->onInitializePotentialDrag(state.data);
    }
    if (PointerHandler* h = handlerOf(state.pressHandler.get());
        h != nullptr && h->handlesPointer(PointerEventKind::DOWN)) {
        fillData(state);
        h->onPointerDown(state.data);
    }
}

void EventSystem::handleMove(PointerState& state, Vec2 position) {
    state.data.delta = position - state.data.position;
    state.data.position = position;
    Object* hit = raycast(position);
    state.hit = refTo(hit);
    updateHover(state, hit);
    // Pointers that are not pressed, such as a moving mouse, only update hover.
    if (!state.down) return;

    if (!state.data.dragging && state.dragHandler) {
        const float moved = (position - state.data.pressPosition).magnitude();
        // Measured from the press position, so slow movement adds up over samples. With a
        // threshold of 10, a distance of exactly 10 is still a press and 11 starts a drag.
        if (moved > static_cast<float>(_world.input().dragThreshold())) {
            state.data.dragging = true;
            state.eligibleForClick = false;
            // The press is now a drag: the pressed widget lets go without a click.
            Object* press = state.pressHandler.get();
            // An object that handles both press and drag keeps its press and gets onPointerUp at
            // the real release instead.
            if (press != nullptr && press != state.dragHandler.get()) {
                if (PointerHandler* h = handlerOf(press)) {
                    fillData(state);
                    h->onPointerUp(state.data);
                }
                state.pressHandler.reset();
            }
            if (PointerHandler* drag = handlerOf(state.dragHandler.get())) {
                fillData(state);
                drag->onBeginDrag(state.data);
            }
        }
    }
    // Not an else branch: the sample that starts the drag also sends onDrag, so its movement
    // reaches the handler.
    if (state.data.dragging) {
        if (PointerHandler* drag = handlerOf(state.dragHandler.get())) {
            fillData(state);
            drag->onDrag(state.data);
        }
    }
}

// Ends a press in a fixed order: onPointerUp, then a possible click, then onEndDrag. A cancel
// skips the raycast and the click but still sends the other two.
void EventSystem::handleUp(PointerState& state, Vec2 position, bool cancelled) {
    state.data.delta = position - state.data.position;
    state.data.position = position;
    Object* hit = cancelled ? nullptr : raycast(position);
    state.hit = refTo(hit);
    if (!cancelled) updateHover(state, hit);

    if (state.down) {
        Object* press = state.pressHandler.get();
        if (PointerHandler* h = handlerOf(press)) {
            fillData(state);
            h->onPointerUp(state.data);
        }
        // The release must lead to the same object as the press. Pressing one button and letting
        // go over another clicks neither.
        if (!cancelled && state.eligibleForClick && press != nullptr &&
            findHandler(state.hit.get(), PointerEventKind::CLICK) == press) {
            if (PointerHandler* h = handlerOf(press)) {
                fillData(state);
                h->onPointerClick(state.data);
            }
        }
        if (state.data.dragging) {
            if (PointerHandler* drag = handlerOf(state.dragHandler.get())) {
                fillData(state);
                drag->onEndDrag(state.data);
            }
        }
    }
    // Cleared after the callbacks above, so isPointerDown() and isDragging() still describe the
    // press while they run.
    state.down = false;
    state.eligibleForClick = false;
    state.data.dragging = false;
    state.pressTarget.reset();
    state.pressHandler.reset();
    state.dragHandler.reset();
    if (cancelled || !_hoverAfterRelease) exitAll(state);
}

void EventSystem::updateHover(PointerState& state, Object* hit) {
    std::vector<Ref<Object>> now;
    // Collects the whole chain of hover handlers, not just the nearest. Moving from button A to
    // button B inside panel P changes the list from A, P to B, P: A gets an exit, B gets an enter
    // and P hears nothing.
    for (Object* o = hit; o != nullptr; o = o->parent()) {
        PointerHandler* h = handlerOf(o);
        if (h != nullptr &&
            (h->handlesPointer(PointerEventKind::ENTER) || h->handlesPointer(PointerEventKind::EXIT))) {
            now.push_back(o->ref());
        }
    }
    auto contains = [](const std::vector<Ref<Object>>& list, Object* o) {
        return std::any_of(list.begin(), list.end(), [o](const Ref<Object>& r) { return r.get() == o; });
    };
    const std::vector<Ref<Object>> before = std::move(state.hovered);
    // The new list is in place before any callback runs, and exits are sent before enters.
    state.hovered = now;
    fillData(state);
    for (const Ref<Object>& r : before) {
        Object* o = r.get();
        if (o == nullptr || contains(now, o)) continue;
        if (PointerHandler* h = handlerOf(o); h != nullptr && h->handlesPointer(PointerEventKind::EXIT)) {
            h->onPointerExit(state.data);
        }
    }
    for (const Ref<Object>& r : now) {
        Object* o = r.get();
        if (o == nullptr || contains(before, o)) continue;
        if (PointerHandler* h = handlerOf(o); h != nullptr && h->handlesPointer(PointerEventKind::ENTER)) {
            h->onPointerEnter(state.data);
        }
    }
}

void EventSystem::exitAll(PointerState& state) {
    const std::vector<Ref<Object>> before = std::move(state.hovered);
    // Must end up empty, because process() forgets a released pointer only when it hovers nothing.
    state.hovered.clear();
    fillData(state);
    for (const Ref<Object>& r : before) {
        if (PointerHandler* h = handlerOf(r.get());
            h != nullptr && h->handlesPointer(PointerEventKind::EXIT)) {
            h->onPointerExit(state.data);
        }
    }
}

void EventSystem::cancelAll() {
    // A handler asked for it mid-sample: the pointer being handled must stay put until it is done.
    if (_processing) {
        _cancelPending = true;
        return;
    }
    std::vector<int> ids;
    for (auto& [id, state] : _pointers) ids.push_back(id);
    for (int id : ids) {
        auto it = _pointers.find(id);
        if (it == _pointers.end()) continue;
        // Passing the last known position makes the delta zero, so handlers see no jump.
        handleUp(it->second, it->second.data.position, true);
    }
    _pointers.clear();
}

}  // namespace engine
