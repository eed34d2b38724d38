#pragma once

#include "engine/Object.h"
#include "rewards/BonusSpinWheelContext.h"

#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine
class BonusSpinWheel;

// One slice of the bonus wheel: its background, the icon of what it pays and the amount.
class BonusSpinWheelItem : public engine::Object {
public:
    explicit BonusSpinWheelItem(std::string name = "BonusSpinWheelItem");

    // Layout references (set by the prefab builder).
    BonusSpinWheel* _spinWheel = nullptr;
    engine::Label* amountText = nullptr;
    engine::Image* _image = nullptr;
    engine::Image* _iconImage = nullptr;
    // The icon and the amount, grown and shrunk together.
    engine::Object* content = nullptr;

    const BonusSpinSliceContext& sliceContext() const { return _sliceContext; }
    engine::Image* image() const { return _image; }

    void init(const BonusSpinSliceContext& slice);
    void setAmount(int amount);
    void showContent(bool shouldShow, bool instant = false);

private:
    BonusSpinSliceContext _sliceContext;
    int _scaleTweenID = -1;
    int _scaleTweenBackID = -1;
};
