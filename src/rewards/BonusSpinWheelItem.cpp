/*
 * Fills one slice of the wheel from its design data and animates its content in and out. init
 * takes the icon and the jackpot art from the owning wheel, so _spinWheel has to be set before it
 * runs. Layout pointers are checked before use, so a slice lacking some parts still shows the
 * rest.
 */
#include "rewards/BonusSpinWheelItem.h"

#include "engine/Ease.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "rewards/BonusSpinWheel.h"
#include "util/Utils.h"

BonusSpinWheelItem::BonusSpinWheelItem(std::string name) : engine::Object(std::move(name)) {}

void BonusSpinWheelItem::init(const BonusSpinSliceContext& slice) {
    _sliceContext = slice;
    if (_spinWheel != nullptr && _iconImage != nullptr) {
        // The type is the index into the wheel's icon list, COINS 0 and POWERUPS 1; a type beyond
        // the list leaves the icon as it was.
        const auto type = static_cast<std::size_t>(slice.rewardType());
        const std::vector<std::string>& sprites = _spinWheel->rewardSprites();
        if (type < sprites.size()) _iconImage->setSprite(sprites[type]);
    }
    setAmount(slice.amount());
    if (_image != nullptr) {
        // Jackpots are drawn in their own gold, at full brightness.
        if (slice.isJackpotSlice() && _spinWheel != nullptr && !_spinWheel->jackpotMaterial().empty()) {
            _image->setSprite(_spinWheel->jackpotMaterial());
            _image->setColor({1, 1, 1, 1});
        }
        _image->setMaterial("");
    }
}

void BonusSpinWheelItem::setAmount(int amount) {
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(amount));
}

void BonusSpinWheelItem::showContent(bool shouldShow, bool instant) {
    if (content == nullptr) return;
    // Both tweens drive the same scale, so either one left running would fight the new one or undo
    // an instant change.
    engine::Tween::cancel(static_cast<engine::TweenId>(_scaleTweenID));
    engine::Tween::cancel(static_cast<engine::TweenId>(_scaleTweenBackID));
    if (instant) {
        content->setLocalScale(shouldShow ? 1.0f : 0.0f);
        return;
    }
    if (shouldShow) {
        // Growing starts from nothing even if a shrink was cut short, whereas shrinking starts
        // from the current scale.
        content->setLocalScale(0);
        _scaleTweenID = static_cast<int>(engine::Tween::scale(content, engine::Vec3::one(), 1.5)
                                             .setEase(engine::EaseType::EASE_OUT_ELASTIC)
                                             .id());
    } else {
        _scaleTweenBackID = static_cast<int>(
            engine::Tween::scale(content, {0, 0, 0}, 0.5).setEase(engine::EaseType::EASE_IN_BACK).id());
    }
}
