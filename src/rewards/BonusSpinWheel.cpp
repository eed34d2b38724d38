/*
 * Runs the prize wheel from its opening animation, through a click or a finger flick, to the
 * reward popup and the close. A spin settles the prize before the wheel moves, turns freely while
 * a tween brings the speed down, then measures the turn that ends on the prize and slows along it
 * tick by tick. The flags _showing, _animating and _spinning carry the state between steps, which
 * follow one another through tween and timeout callbacks. Callbacks of that kind that touch the
 * wheel hold a Ref and look it up again when they fire, since it may be gone by then.
 */
#include "rewards/BonusSpinWheel.h"

#include "app/MainGame.h"
#include "engine/Ease.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Preferences.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "profile/UserInfo.h"
#include "rewards/BonusSpinWheelItem.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/RewardCredit.h"
#include "rewards/RewardPopup.h"
#include "store/AnalyticsEvents.h"
#include "ui/UpdateComponent.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using velmora::data::UserInfo;

namespace {

void play(SoundManager::Sound sound) {
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(sound);
}

// Into [0, 360).
float normalized(float degrees) {
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below. A tiny negative value can
    // round to exactly 360 when the turn is added, which the last line folds back to 0.
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}

}  // namespace

BonusSpinWheel::BonusSpinWheel(std::string name) : engine::Object(std::move(name)) {}

BonusSpinWheel::~BonusSpinWheel() = default;

float BonusSpinWheel::wheelAngle() const {
    return _wheelRect != nullptr ? _wheelRect->localEulerAngles().z : 0.0f;
}

void BonusSpinWheel::setWheelAngle(float degrees) {
    if (_wheelRect == nullptr) return;
    engine::Vec3 e = _wheelRect->localEulerAngles();
    e.z = degrees;
    _wheelRect->setLocalEulerAngles(e);
}

// Puts the parts into the collapsed state that show() grows them from. Both tick handlers are
// connected once here and their components switched off; enableSpinTicks and enableDragSampling
// then start and stop them through the active flag.
void BonusSpinWheel::awake() {
    // Hidden until the popup's first show grows it in.
    _showing = false;
    if (_glassContainer != nullptr) _glassContainer->setLocalScale(0);
    if (_sliceGlow != nullptr) {
        // Only the height is zero, so the glow later stretches open at its full width.
        _sliceGlow->setLocalScale({1, 0, 1});
        _sliceGlow->setActive(false);
    }
    if (_rainbowGlow != nullptr) _rainbowGlow->setActive(false);
    if (_spinButton != nullptr) _spinButton->setActive(false);
    if (_spinText != nullptr) {
        _spinText->setLocalScale(0);
        _spinText->setActive(false);
    }
    for (BonusSpinWheelItem* item : _items) {
        item->setLocalEulerAngles({0, 0, 0});
        item->setLocalScale(0);
        if (item->image() != nullptr) item->image()->setMaterial("");
        item->showContent(false, true);
    }
    if (_spinUpdateComponent != nullptr) {
        _spinTick = engine::ScopedConnection(_spinUpdateComponent->onPhysicsStep, [this] { spinUpdate(); });
        _spinUpdateComponent->setActive(false);
    }
    if (_dragUpdateComponent != nullptr) {
        _dragTick =
            engine::ScopedConnection(_dragUpdateComponent->onPhysicsStep, [this] { onPhysicsStep(); });
        _dragUpdateComponent->setActive(false);
    }
}

void BonusSpinWheel::onDestroy() {
    // Both handlers capture a plain this, so they must not stay connected once the wheel is
    // destroyed.
    _spinTick.disconnect();
    _dragTick.disconnect();
}

void BonusSpinWheel::enableSpinTicks(bool enable) {
    if (_spinUpdateComponent != nullptr) _spinUpdateComponent->setActive(enable);
}

void BonusSpinWheel::enableDragSampling(bool enable) {
    // The active flag of this component also marks a drag in progress: onDrag and onDragEnd do
    // nothing while it is off.
    if (_dragUpdateComponent != nullptr) _dragUpdateComponent->setActive(enable);
}

// --- showing -------------------------------------------------------------------------------------

void BonusSpinWheel::init() {
    if (const velmora::system::MainGame* game = velmora::system::MainGame::instance())
        _wheelContext = game->bonusSpinWheelContext();
    const std::vector<BonusSpinSliceContext>& slices = _wheelContext.slices();
    for (std::size_t i = 0; i < _items.size(); ++i) {
        BonusSpinWheelItem* item = _items[i];
        // Item i shows slice i, which is why one reward index serves both lists later. Items past
        // the last slice get a default context: with 8 items and 6 slices, the last two do.
        item->init(i < slices.size() ? slices[i] : BonusSpinSliceContext{});
    }
    // A fresh intro: the last close left the wheel marked as animating (its popup is kept, and its
    // show would otherwise be ignored on the next open).
    _animating = false;
    _remainingDegrees = 0;
    _totalRotationNeeded = 0;
    if (_spinButton != nullptr) {
        _spinButton->setActive(true);
        _spinButton->setLocalScale(0);
        engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
        // With a button, the wheel opens only after the button has finished growing; without one,
        // show() has to be called directly or the wheel would stay collapsed.
        engine::Tween::scale(_spinButton, engine::Vec3::one(), 0.75)
            .setEase(engine::EaseType::EASE_OUT_ELASTIC)
            .setOnComplete([self] {
                if (BonusSpinWheel* wheel = self.get()) wheel->show(nullptr);
            });
    } else {
        show(nullptr);
    }
    play(SoundManager::Sound::POP);
}

// Opens the parts on staggered delays and lets the last item, which starts latest, report the end.
// onComplete runs once that item is full size, half a second before the flags are cleared. A call
// while the wheel is shown or animating returns without running onComplete, unlike hide().
void BonusSpinWheel::show(Action onComplete) {
    if (_showing || _animating) return;
    _showing = true;
    _animating = true;
    engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
    if (_glassContainer != nullptr)
        engine::Tween::scale(_glassContainer, engine::Vec3::one(), 0.5)
            .setDelay(0.35)
            .setEase(engine::EaseType::EASE_OUT_QUAD);
    if (_sliceGlow != nullptr) {
        Utils::leanSetTimeout(
            0.6f,
            [self] {
                BonusSpinWheel* wheel = self.get();
                if (wheel == nullptr || wheel->_sliceGlow == nullptr) return;
                wheel->_sliceGlow->setActive(true);
                if (wheel->_rainbowGlow != nullptr) wheel->_rainbowGlow->setActive(true);
                engine::Tween::scale(wheel->_sliceGlow, engine::Vec3::one(), 0.15)
                    .setEase(engine::EaseType::EASE_OUT_QUAD)
                    .setOnComplete([self] {
                        BonusSpinWheel* w = self.get();
                        if (w != nullptr && w->_spinArrow != nullptr)
                            engine::Tween::scale(w->_spinArrow, {1, 1.3f, 1}, 0.5);
                    });
            },
            this);
    }
    const int count = static_cast<int>(_items.size());
    for (int i = 0; i < count; ++i) {
        BonusSpinWheelItem* item = _items[static_cast<std::size_t>(i)];
        engine::Ref<BonusSpinWheelItem> itemRef = item->refAs<BonusSpinWheelItem>();
        // The items start stacked at angle 0 and fan out in the negative direction, so turning the
        // wheel by plus i slices brings item i back to where item 0 started. rotationNeeded relies
        // on this layout. Item 7 starts turning after 0.105 s and growing after 0.21 s.
        engine::Tween::rotate(item, {0, 0, -DEGREES_PER_SLICE * static_cast<float>(i)}, 0.5)
            .setDelay(0.015 * i)
            .setEase(engine::EaseType::EASE_OUT_QUAD)
            .setOnComplete([itemRef] {
                if (BonusSpinWheelItem* it = itemRef.get()) it->showContent(true);
            });
        engine::TweenHandle grow = engine::Tween::scale(item, engine::Vec3::one(), 1.0);
        grow.setDelay(0.03 * i).setEase(engine::EaseType::EASE_OUT_ELASTIC);
        if (i % 2 == 0) {
            Utils::leanSetTimeout(
                static_cast<float>(0.03 * i), [] { play(SoundManager::Sound::WOOSH); }, item);
        }
        if (i == count - 1) {
            grow.setOnComplete([self, onComplete] {
                BonusSpinWheel* wheel = self.get();
                if (wheel == nullptr) return;
                if (onComplete) onComplete();
                if (wheel->_spinText != nullptr) {
                    wheel->_spinText->setActive(true);
                    wheel->_spinText->setLocalScale(0);
                    engine::Tween::scale(wheel->_spinText, engine::Vec3::one(), 2.0)
                        .setEase(engine::EaseType::EASE_OUT_ELASTIC);
                }
                Utils::leanSetTimeout(
                    0.5f,
                    [self] {
                        if (BonusSpinWheel* w = self.get()) {
                            // spin() sets _spinning and it is put back here, so a finished spin
                            // leaves it set until the wheel has been shown again.
                            w->_spinning = false;
                            w->_animating = false;
                        }
                    },
                    wheel);
            });
        }
    }
    // With no items there is no last tween to clear the flag, so the end is reported at once.
    if (count == 0) {
        if (onComplete) onComplete();
        _animating = false;
    }
}

void BonusSpinWheel::hide(Action onComplete) {
    // The callback still runs when there is nothing to hide, so a caller that closes the popup
    // from it is not left waiting.
    if (!_showing || _animating) {
        if (onComplete) onComplete();
        return;
    }
    _showing = false;
    _animating = true;
    engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
    if (_glassContainer != nullptr) {
        engine::Tween::scale(_glassContainer, {0, 0, 0}, 0.5)
            .setDelay(0.5)
            .setEase(engine::EaseType::EASE_IN_BACK)
            .setOnComplete([self] {
                BonusSpinWheel* w = self.get();
                if (w != nullptr && w->_rainbowGlow != nullptr) w->_rainbowGlow->setActive(false);
            });
    }
    if (_sliceGlow != nullptr) {
        engine::Tween::scale(_sliceGlow, {1, 0, 1}, 0.25).setDelay(0.5).setOnComplete([self] {
            BonusSpinWheel* w = self.get();
            if (w == nullptr) return;
            if (w->_sliceGlow != nullptr) w->_sliceGlow->setActive(false);
            if (w->_sliceWinPlosion != nullptr) w->_sliceWinPlosion->setActive(false);
        });
    }
    const int count = static_cast<int>(_items.size());
    for (int i = 0; i < count; ++i) {
        BonusSpinWheelItem* item = _items[static_cast<std::size_t>(i)];
        engine::Ref<BonusSpinWheelItem> itemRef = item->refAs<BonusSpinWheelItem>();
        const bool even = i % 2 == 0;
        const bool last = i == count - 1;
        // The content goes as the item starts to shrink. With 8 items the last one starts at 0.21
        // s, is gone at 0.81 s, and the callback follows at 1.06 s.
        Utils::leanSetTimeout(
            static_cast<float>(0.03 * i),
            [itemRef] {
                if (BonusSpinWheelItem* it = itemRef.get()) it->showContent(false);
            },
            item);
        engine::Tween::scale(item, {0, 0, 0}, 0.6)
            .setDelay(0.03 * i)
            .setEase(engine::EaseType::EASE_IN_BACK)
            .setOnComplete([self, even, last, onComplete] {
                if (even) play(SoundManager::Sound::WOOSH);
                if (!last) return;
                BonusSpinWheel* wheel = self.get();
                if (wheel == nullptr) return;
                Utils::leanSetTimeout(
                    0.25f,
                    [self, onComplete] {
                        BonusSpinWheel* w = self.get();
                        if (w == nullptr) return;
                        // The flag is cleared before the callback because hideAndClose sets it
                        // again from there; the other order would undo that. The items go back to
                        // angle 0 so that the next show() can fan them out again.
                        w->_animating = false;
                        for (BonusSpinWheelItem* it : w->_items) it->setLocalEulerAngles({0, 0, 0});
                        if (onComplete) onComplete();
                    },
                    wheel);
            });
    }
    if (count == 0) {
        _animating = false;
        if (onComplete) onComplete();
    }
}

// --- spinning ------------------------------------------------------------------------------------

void BonusSpinWheel::onSpinClick() {
    spin(true);
}

// Starts a spin in either of two ways: a click sets its own speed and direction, while a flick has
// stored both in the fields before calling. Pointer and button input both end up here, so the
// prize is chosen in one place.
void BonusSpinWheel::spin(bool wasClick) {
    if (!interactable()) return;
    if (_pulseCanvasGroup != nullptr) engine::Tween::alpha(_pulseCanvasGroup, 0.5f, 0.5);
    _spinning = true;
    if (_spinText != nullptr) {
        engine::Object* text = _spinText;
        engine::Tween::scale(text, {0, 0, 0}, 0.25)
            .setEase(engine::EaseType::EASE_OUT_QUINT)
            .setOnComplete([text] { text->setActive(false); });
    }

    // The prize is fixed from here until it is paid, whatever happens to the app meanwhile.
    const int sliceCount = static_cast<int>(_wheelContext.slices().size());
    engine::Preferences* prefs = engine::Preferences::instance();
    // A prize stored by an earlier spin and not yet paid is used again. With 8 slices, a stored 5
    // is kept, a 9 is logged and redrawn, and -1, the default for no entry, is drawn without a
    // warning.
    const int stored = prefs != nullptr ? prefs->getInt(SAVED_WHEEL_REWARD_KEY, -1) : -1;
    if (stored >= 0 && stored < sliceCount) {
        _rewardIndex = stored;
    } else {
        // A stored index this wheel has no slice for (other content, a hand edit) is drawn again.
        if (stored >= sliceCount)
            engine::Log::warn("bonus wheel: the saved prize {} is not one of the {} slices; drawn again",
                              stored, sliceCount);
        _rewardIndex = Utils::weightedRandom(_wheelContext.sliceWeights());
        // Written before the wheel starts to move, so leaving in mid-spin does not give another
        // draw.
        if (prefs != nullptr) prefs->setInt(SAVED_WHEEL_REWARD_KEY, _rewardIndex);
    }

    if (wasClick) {
        _wheelAngularVelocity = MAX_ANGULAR_VELOCITY;
        _velocityDirection = -1;
    }
    // These must be zero before the ticks start: a total left above zero would send spinUpdate
    // straight into the deceleration of an earlier turn.
    _remainingDegrees = 0;
    _totalRotationNeeded = 0;
    _soundHold = false;
    enableSpinTicks(true);
    play(SoundManager::Sound::CLICK);
    engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
    // The speed falls here rather than rises: a click starts at the maximum and a flick somewhere
    // between the two limits, and both arrive at the minimum. That common end speed is where
    // decelerationSpeed takes over, so slowSpin must not run before the tween completes.
    _accelerate = engine::Tween::value(this, _wheelAngularVelocity, MIN_ANGULAR_VELOCITY, kAccelerateSeconds);
    _accelerate
        .setOnUpdate([self](float speed) {
            if (BonusSpinWheel* w = self.get()) w->_wheelAngularVelocity = speed;
        })
        .setOnComplete([self] {
            if (BonusSpinWheel* w = self.get()) {
                w->_wheelAngularVelocity = MIN_ANGULAR_VELOCITY;
                w->slowSpin();
            }
        });
}

// Returns how many degrees the wheel still has to turn, as a positive number, to stop on the given
// slice. One full turn is added to the shortest way in the given direction, so even a wheel
// already on its prize makes a visible spin.
float BonusSpinWheel::rotationNeeded(float angle, int rewardIndex, int direction) {
    // Angles past a full turn (a wheel that went round in the positive direction before) would
    // leave no turn at all to make.
    angle = normalized(Utils::unwrapAngle(angle));
    const float d = static_cast<float>(direction);
    // For direction -1 this is the target angle minus the current one; for direction 1 the sign is
    // reversed.
    float a =
        (static_cast<float>(rewardIndex) * DEGREES_PER_SLICE - std::abs(angle) + SELECTED_SLICE_OFFSET) * -d;
    // If the target lies 90 degrees ahead in the positive direction, direction -1 goes the long
    // way: 90 becomes -270, and the extra turn makes it 630. Direction 1 has -90 here, which
    // becomes 90 and then 450. Both end at the same angle.
    if (direction == -1 && a > 0) a = -(360.0f - a);
    if (direction == 1) a = a > 0 ? 360.0f - a : -a;
    return std::abs(a + d * 360.0f);
}

float BonusSpinWheel::decelerationSpeed(float remaining, float total) {
    // t is the share of the turn still to make, 1 at the start and 0 at the end. The curve is
    // linear down to one half and bends below it; both branches give 0.5 there, so the speed has
    // no step.
    const float t = total > 0 ? remaining / total : 0.0f;
    const float e = t < 0.5f ? t * (2 - 2 * t) : t;
    // The turn to make runs from one to two full turns, depending on where the wheel stands; at one
    // speed for all of them a spin would last anywhere from under 4 to 6 s. The slow half is scaled by
    // the turn, blended in from the start of the deceleration so the speed never jumps, and every spin
    // lasts about five seconds.
    const float scale = total / kReferenceTurnDegrees;
    const float blend = std::clamp((t - 0.5f) / 0.5f, 0.0f, 1.0f);
    // At t = 1 the factor is 1 whatever the scale, which matches the speed the tween ended on.
    // With a scale of 1.2 and t = 0.75 the blend is 0.5 and the factor 1.1, so the speed is 0.75 *
    // 1.1 = 0.825 of the minimum.
    const float factor = scale + (1.0f - scale) * blend;
    // The curve runs toward zero with the remaining turn; the floor keeps the wheel moving until
    // it gets there.
    return std::max(MIN_ANGULAR_VELOCITY * e * factor, kMinTickSpeed);
}

// Spaces the scroll sounds: no wait at full speed, longer waits as the wheel slows, 0.33 s at
// most. A speed of 10 that is 8 below the maximum gives 8 / 32 = 0.25 s.
float BonusSpinWheel::tickHoldSeconds(float speed) {
    return std::min((MAX_ANGULAR_VELOCITY - speed) / (0.2f * speed + 30.0f), 0.33f);
}

// Ends the free turn. Once _totalRotationNeeded is above zero, spinUpdate takes its speed from the
// remaining distance and counts that down to the stop.
void BonusSpinWheel::slowSpin() {
    _totalRotationNeeded = rotationNeeded(wheelAngle(), _rewardIndex, _velocityDirection);
    _remainingDegrees = _totalRotationNeeded;
    // Start the deceleration from the same angle, written as it is measured.
    setWheelAngle(normalized(wheelAngle()));
    if (_pulseCanvasGroup != nullptr)
        engine::Tween::alpha(_pulseCanvasGroup, 0.0f, 5.0).setEase(engine::EaseType::EASE_OUT_QUAD);
}

// Runs once per physics step while the spin ticks are on, so the speed is used here as degrees per
// step. While no total is set, the wheel turns at whatever speed the tween last wrote.
void BonusSpinWheel::spinUpdate() {
    // The scroll sound is left out during the last slice of the turn, where finishSpin plays the
    // closing one. During the free turn the remainder is 0, so the test lets the sound through.
    if (!_soundHold && !(_remainingDegrees > 0 && _remainingDegrees < DEGREES_PER_SLICE)) {
        play(SoundManager::Sound::SCROLL);
        _soundHold = true;
        engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
        Utils::leanSetTimeout(
            tickHoldSeconds(_wheelAngularVelocity),
            [self] {
                if (BonusSpinWheel* w = self.get()) w->_soundHold = false;
            },
            this);
    }
    if (_totalRotationNeeded > 0) {
        _wheelAngularVelocity = decelerationSpeed(_remainingDegrees, _totalRotationNeeded);
        _remainingDegrees -= _wheelAngularVelocity;
        // The step that would reach or pass the target is not taken: with 0.3 degrees left and a
        // speed of 0.5 the wheel stays where it is, and finishSpin takes that angle as the stop.
        if (_remainingDegrees <= 0) {
            _wheelAngularVelocity = _remainingDegrees;
            finishSpin();
            return;
        }
    }
    setWheelAngle(wheelAngle() + _wheelAngularVelocity * static_cast<float>(_velocityDirection));
}

// Lets the wheel overshoot in its direction of travel and spring back, then hands over to
// showReward. The ticks go off first, because spinUpdate and the bounce tweens both write the
// wheel angle.
void BonusSpinWheel::finishSpin() {
    enableSpinTicks(false);
    _totalRotationNeeded = 0;
    play(SoundManager::Sound::SCROLL);
    const float d = static_cast<float>(_velocityDirection);
    // Kept as the fixed reference for both tweens, so the bounce returns to this angle and not to
    // wherever a frame left the wheel.
    const float stop = wheelAngle();
    engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
    engine::Tween::value(this, stop, stop + kBounceDegrees * d, 0.25)
        .setEase(engine::EaseType::EASE_OUT_QUAD)
        .setOnUpdate([self](float a) {
            if (BonusSpinWheel* w = self.get()) w->setWheelAngle(a);
        })
        .setOnComplete([self, stop, d] {
            BonusSpinWheel* w = self.get();
            if (w == nullptr) return;
            play(SoundManager::Sound::RIGHT);
            if (w->_rewardIndex >= 0 && w->_rewardIndex < static_cast<int>(w->_items.size())) {
                BonusSpinWheelItem* prize = w->_items[static_cast<std::size_t>(w->_rewardIndex)];
                if (prize->image() != nullptr) prize->image()->setColor({1, 1, 1, 1});
                if (w->_sliceGlow != nullptr) w->_sliceGlow->setActive(true);
            }
            engine::Tween::value(w, stop + kBounceDegrees * d, stop, 1.0)
                .setEase(engine::EaseType::EASE_OUT_ELASTIC)
                .setOnUpdate([self](float a) {
                    if (BonusSpinWheel* wheel = self.get()) wheel->setWheelAngle(a);
                })
                .setOnComplete([self, stop] {
                    BonusSpinWheel* wheel = self.get();
                    if (wheel == nullptr) return;
                    // Written once more so that the resting angle is the exact stop, independent
                    // of the last value the elastic tween delivered.
                    wheel->setWheelAngle(stop);
                    wheel->_lastRotationDegrees = stop;
                    wheel->showReward();
                });
        });
}

void BonusSpinWheel::showReward() {
    if (_sliceWinPlosion != nullptr) {
        _sliceWinPlosion->setActive(true);
        _sliceWinPlosion->setLocalScale(0.3f);
        engine::Tween::scale(_sliceWinPlosion, engine::Vec3::one(), 0.6)
            .setEase(engine::EaseType::EASE_OUT_BACK);
    }
    play(SoundManager::Sound::ACHIEVEMENT);
    const std::vector<BonusSpinSliceContext>& slices = _wheelContext.slices();
    // Copied rather than referenced, because the callbacks below use it after this method has
    // returned and possibly after the wheel is gone. An index without a slice gives a default
    // context.
    const BonusSpinSliceContext slice = _rewardIndex >= 0 && _rewardIndex < static_cast<int>(slices.size())
                                            ? slices[static_cast<std::size_t>(_rewardIndex)]
                                            : BonusSpinSliceContext{};
    engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
    Utils::leanSetTimeout(
        kRewardDelaySeconds,
        [self, slice] {
            // At most one of the two amounts is set; the other is 0, so both can be credited
            // without a further check of the type.
            const int coins = slice.rewardType() == BonusSpinRewardType::COINS ? slice.amount() : 0;
            const int powerups = slice.rewardType() == BonusSpinRewardType::POWERUPS ? slice.amount() : 0;
            // The credit belongs to the reward, not to the wheel: it is paid even if the wheel has gone.
            auto credit = [slice, coins, powerups] {
                AnalyticsEvents::bonusWheel(toString(slice.rewardType()), slice.amount());
                UserInfo* user = UserInfo::instance();
                RewardCredit::Transaction transaction;
                user->setCoins(RewardCredit::add(user->Coins(), coins));
                user->setPowerups(RewardCredit::add(user->Powerups(), powerups));
                // A wheel from the goals meter records its tier with this credit, in the save below.
                DailyGoalManager::instance()->recordMeterWheelTier();
                // The stored prize is dropped only after the balances include it; while the key
                // remains, the next spin would land on the same prize again.
                if (engine::Preferences* prefs = engine::Preferences::instance())
                    prefs->deleteKey(SAVED_WHEEL_REWARD_KEY);
                user->save(true);
            };
            // Closing needs the wheel, so unlike the credit it does nothing once the wheel has
            // gone.
            auto closed = [self] {
                if (BonusSpinWheel* w = self.get()) w->hideAndClose();
            };
            RewardPopup::open(coins, powerups, std::move(credit), std::move(closed));
        },
        this);
}

// Waits a second, shrinks the button and the wheel, then closes the popup from the callback of
// hide().
void BonusSpinWheel::hideAndClose() {
    engine::Ref<BonusSpinWheel> self = refAs<BonusSpinWheel>();
    Utils::leanSetTimeout(
        1.0f,
        [self] {
            BonusSpinWheel* w = self.get();
            if (w == nullptr) return;
            if (w->_spinButton != nullptr)
                engine::Tween::scale(w->_spinButton, {0, 0, 0}, 0.5).setEase(engine::EaseType::EASE_IN_BACK);
            w->hide([self] {
                BonusSpinWheel* wheel = self.get();
                if (wheel == nullptr) return;
                // Blocks show() and hide() on the kept wheel while it is closed, until init()
                // clears the flag for the next opening.
                wheel->_animating = true;
                if (wheel->_spinPopup != nullptr) wheel->_spinPopup->close();
            });
        },
        this);
}

// --- finger control ------------------------------------------------------------------------------

float BonusSpinWheel::fingerAngle(engine::Vec2 worldPosition) const {
    engine::Vec2 p{};
    const engine::Object* reference = _dragReferenceRect != nullptr ? _dragReferenceRect : _wheelRect;
    if (reference == nullptr || !reference->worldToLocal(worldPosition, p)) return 0;
    // Negating both coordinates puts 0 degrees on the left of the centre: a point on the right
    // gives 180 and one straight above gives 270. The offset does not matter to the drag, which
    // uses only differences between two such angles.
    const float degrees = std::atan2(-p.y, -p.x) * 180.0f / std::numbers::pi_v<float>;
    return normalized(degrees);
}

void BonusSpinWheel::onDragStart(engine::Vec2 worldPosition) {
    if (!interactable()) return;
    // The finger and wheel angles are both stored at the start, so each later move is worked out
    // from this pair and errors do not add up over the drag.
    _startAngleDegrees = fingerAngle(worldPosition);
    _lastRotationDegrees = wheelAngle();
    _lastRotation = wheelAngle();
    // Cleared so that a drag ending before the first sample does not reuse the speed of an earlier
    // spin.
    _wheelAngularVelocity = 0;
    enableDragSampling(true);
}

void BonusSpinWheel::onDrag(engine::Vec2 worldPosition) {
    if (!interactable() || _dragUpdateComponent == nullptr || !_dragUpdateComponent->activeSelf()) return;
    // The wheel turns with the finger.
    float delta = fingerAngle(worldPosition) - _startAngleDegrees;
    // Takes the short way across the 0/360 seam: from 350 to 10 the difference is -340, which
    // becomes 20.
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    setWheelAngle(_lastRotationDegrees + delta);
}

// Samples the speed of the dragged wheel. Each step overwrites the last, so the flick depends on
// the final step alone, and a finger that rests before letting go leaves a speed of 0.
void BonusSpinWheel::onPhysicsStep() {
    const float now = wheelAngle();
    float change = now - _lastRotation;
    // Moving from 359 to 1 gives -358, which this turns into 2, so crossing the seam does not look
    // like a fast turn backwards.
    change = std::remainder(change, 360.0f);
    _lastRotation = now;
    const double step = world() != nullptr ? world()->time().fixedDeltaTime : 0.02;
    // Signed radians per second: 2 degrees in a step of 0.02 s is about 1.75.
    _wheelAngularVelocity = static_cast<float>(change * std::numbers::pi / 180.0 / step);
}

void BonusSpinWheel::onDragEnd() {
    // Tests the sampler and not interactable(), so sampling is switched off even if the wheel
    // stopped accepting input during the drag; flick() makes that check itself.
    if (_dragUpdateComponent == nullptr || !_dragUpdateComponent->activeSelf()) return;
    _lastRotationDegrees = wheelAngle();
    // Must come before the flick, or the sampler would keep overwriting the speed that the spin is
    // using.
    enableDragSampling(false);
    flick(_wheelAngularVelocity);
}

// A release slower than the minimum leaves the wheel where the finger put it. Otherwise the sign
// becomes the direction and the clamped size becomes the starting speed, with the number carried
// over unconverted into the degrees per step of spinUpdate.
void BonusSpinWheel::flick(float radiansPerSecond) {
    if (!interactable() || std::abs(radiansPerSecond) < MIN_ANGULAR_VELOCITY) return;
    _velocityDirection = radiansPerSecond < 0 ? -1 : 1;
    _wheelAngularVelocity =
        std::clamp(std::abs(radiansPerSecond), MIN_ANGULAR_VELOCITY, MAX_ANGULAR_VELOCITY);
    spin(false);
}

bool BonusSpinWheel::handlesPointer(engine::PointerEventKind kind) const {
    // Claims the three drag events and no others, matching the handlers below.
    return kind == engine::PointerEventKind::BEGIN_DRAG || kind == engine::PointerEventKind::DRAG ||
           kind == engine::PointerEventKind::END_DRAG;
}

void BonusSpinWheel::onBeginDrag(engine::PointerEventData& data) {
    onDragStart(data.position);
}

void BonusSpinWheel::onDrag(engine::PointerEventData& data) {
    onDrag(data.position);
}

void BonusSpinWheel::onEndDrag(engine::PointerEventData& /*data*/) {
    onDragEnd();
}
