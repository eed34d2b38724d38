#pragma once

#include "engine/Object.h"
#include "engine/TweenTargets.h"

#include <string>

namespace engine {

// Fades, disables and lets taps through a whole subtree at once. Values combine with the groups above
// it: alpha multiplies, and a false interactable or blocksRaycasts anywhere above wins, up to and
// including the nearest group that ignores its parent groups.
class CanvasGroup : public Object, public AlphaTarget {
public:
    explicit CanvasGroup(std::string name = "CanvasGroup");

    float alpha() const override { return _alpha; }
    // Clamped to 0..1.
    void setAlpha(float alpha) override;
    bool interactable() const { return _interactable; }
    void setInteractable(bool interactable) { _interactable = interactable; }
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void setBlocksRaycasts(bool blocks) { _blocksRaycasts = blocks; }
    bool ignoreParentGroups() const { return _ignoreParentGroups; }
    void setIgnoreParentGroups(bool ignore) { _ignoreParentGroups = ignore; }

private:
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

// Effective values for an object (itself included when it is a group); 1/true with no groups above.
float effectiveAlpha(const Object* object);
// Only the groups from the object up to, not including, `ancestor`.
float effectiveAlphaBelow(const Object* object, const Object* ancestor);
bool effectiveInteractable(const Object* object);
bool effectiveBlocksRaycasts(const Object* object);

}  // namespace engine
