/*
 * Works out what nested groups add up to for one object. A shared walker climbs from the object
 * towards the root and hands each group to a callback, which folds in its value and returns false
 * once the answer can no longer change.
 */
#include "engine/widgets/CanvasGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

CanvasGroup::CanvasGroup(std::string name) : Object(std::move(name)) { addKind(OBJECT_KIND_CANVAS_GROUP); }

void CanvasGroup::setAlpha(float alpha) {
    _alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

namespace {
// Visits the groups that apply to an object, nearest first, stopping after one that ignores its parents.
template <class F>
void forEachGroup(const Object* object, F&& visit, const Object* stopAt = nullptr) {
    for (const Object* o = object; o != nullptr && o != stopAt; o = o->parent()) {
        if (o->isKind(OBJECT_KIND_CANVAS_GROUP)) {
            const auto* group = static_cast<const CanvasGroup*>(o);
            if (!visit(*group)) return;
            if (group->ignoreParentGroups()) return;
        }
    }
}
}  // namespace

float effectiveAlpha(const Object* object) {
    float alpha = 1;
    forEachGroup(object, [&](const CanvasGroup& g) {
        // Two groups of 0.5 give 0.25. A product of 0 ends the walk, as no further factor can
        // raise it.
        alpha *= g.alpha();
        return alpha > 0;
    });
    return alpha;
}

float effectiveAlphaBelow(const Object* object, const Object* ancestor) {
    float alpha = 1;
    forEachGroup(
        object,
        [&](const CanvasGroup& g) {
            alpha *= g.alpha();
            return alpha > 0;
        },
        ancestor);
    return alpha;
}

bool effectiveInteractable(const Object* object) {
    bool result = true;
    forEachGroup(object, [&](const CanvasGroup& g) {
        // Overwriting works as an AND: the walk goes on only while the value is true, so the last
        // value read decides.
        result = g.interactable();
        return result;
    });
    return result;
}

bool effectiveBlocksRaycasts(const Object* object) {
    bool result = true;
    forEachGroup(object, [&](const CanvasGroup& g) {
        result = g.blocksRaycasts();
        return result;
    });
    return result;
}

}  // namespace engine
