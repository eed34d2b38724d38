#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/widgets/PointerHandler.h"
#include "rewards/BonusSpinWheelContext.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Image;
class Label;
}  // namespace engine
class BonusSpinWheelItem;
class BonusWheelPopup;
class UpdateComponent;

// The daily goals' prize wheel. The prize is drawn by weight when the spin starts and kept on the
// device until it has been paid, so a spin cut short by closing the app pays the same slice next
// time; the wheel then turns for show and slows down to stop on that slice. Spun by its button or
// by flicking it with a finger. Spin ticks run on the physics step (0.02 s), so a spin lasts as long
// whatever the frame rate.
class BonusSpinWheel : public engine::Object, public engine::PointerHandler {
public:
    using Action = std::function<void()>;
    using BonusSpinRewardType = ::BonusSpinRewardType;

    static constexpr float DEGREES_PER_SLICE = 22.5f;
    // Degrees per spin tick.
    static constexpr float MIN_ANGULAR_VELOCITY = 10.0f;
    static constexpr float MAX_ANGULAR_VELOCITY = 15.0f;
    static constexpr float SELECTED_SLICE_OFFSET = 0.0f;
    static constexpr const char* SAVED_WHEEL_REWARD_KEY = "BonusSpinWheel";
    static constexpr float kAccelerateSeconds = 1.5f;
    static constexpr float kMinTickSpeed = 0.4f;
    // The turn whose deceleration runs at the designed speeds; longer turns run faster, shorter ones
    // slower, so that every spin takes about as long.
    static constexpr float kReferenceTurnDegrees = 600.0f;
    static constexpr float kBounceDegrees = 2.5f;
    static constexpr float kRewardDelaySeconds = 1.5f;

    explicit BonusSpinWheel(std::string name = "BonusSpinWheel");
    ~BonusSpinWheel() override;

    // Layout references (set by the prefab builder).
    BonusWheelPopup* _spinPopup = nullptr;
    UpdateComponent* _dragUpdateComponent = nullptr;
    UpdateComponent* _spinUpdateComponent = nullptr;
    engine::Object* _dragReferenceRect = nullptr;
    engine::Object* _wheelRect = nullptr;
    engine::Object* _wheelGlow = nullptr;
    engine::CanvasGroup* _pulseCanvasGroup = nullptr;
    engine::Object* _wheelContainer = nullptr;
    engine::Object* _sliceContainer = nullptr;
    engine::Object* _glassContainer = nullptr;
    engine::Object* _sliceGlow = nullptr;
    engine::Object* _spinArrow = nullptr;
    engine::Object* _rainbowGlow = nullptr;
    engine::Object* _mainTransform = nullptr;
    engine::Object* _powerUpPlosion = nullptr;
    engine::Object* _sliceWinPlosion = nullptr;
    engine::Object* _spinButton = nullptr;
    engine::Object* _spinText = nullptr;
    // The art jackpot slices are drawn with.
    std::string _jackpotMaterial;
    std::vector<BonusSpinWheelItem*> _items;
    // Icon per BonusSpinRewardType.
    std::vector<std::string> _rewardSprites;

    const std::string& jackpotMaterial() const { return _jackpotMaterial; }
    const std::vector<std::string>& rewardSprites() const { return _rewardSprites; }

    // Neither animating nor spinning; and shown, so nothing spins before the intro has run.
    bool interactable() const { return _showing && !_animating && !_spinning; }
    bool showing() const { return _showing; }
    bool animating() const { return _animating; }
    bool spinning() const { return _spinning; }
    int rewardIndex() const { return _rewardIndex; }
    int velocityDirection() const { return _velocityDirection; }
    float wheelAngularVelocity() const { return _wheelAngularVelocity; }
    float remainingDegrees() const { return _remainingDegrees; }
    float totalRotationNeeded() const { return _totalRotationNeeded; }
    // The wheel's angle now, degrees.
    float wheelAngle() const;
    void setWheelAngle(float degrees);

    // Takes the application root's wheel (the one given here when there is no root).
    void init();
    void setWheelContext(BonusSpinWheelContext context) { _wheelContext = std::move(context); }
    void show(Action onComplete);
    void hide(Action onComplete);
    void onSpinClick();
    void spin(bool wasClick = false);
    void slowSpin();
    void finishSpin();
    void showReward();
    void hideAndClose();

    // Finger control (the pointer handler's drag calls come here).
    void onDragStart(engine::Vec2 worldPosition);
    void onDrag(engine::Vec2 worldPosition);
    void onDragEnd();
    // Drag sampling, every physics step while a finger is down.
    void onPhysicsStep();
    // One spin tick.
    void spinUpdate();

    // Sets up a flick as onDragEnd does, from a measured speed in radians per second.
    void flick(float radiansPerSecond);

    // The turn that takes a wheel at `angle` degrees, spinning in `direction`, to slice
    // `rewardIndex` under the pointer: at least one full turn more.
    static float rotationNeeded(float angle, int rewardIndex, int direction);
    // The speed of the deceleration tick with `remaining` of `total` degrees to go.
    static float decelerationSpeed(float remaining, float total);
    // How long a tick sound holds the next one back at `speed`.
    static float tickHoldSeconds(float speed);

    // engine::PointerHandler
    bool handlesPointer(engine::PointerEventKind kind) const override;
    void onBeginDrag(engine::PointerEventData& data) override;
    void onDrag(engine::PointerEventData& data) override;
    void onEndDrag(engine::PointerEventData& data) override;

    void awake() override;
    void onDestroy() override;

private:
    float fingerAngle(engine::Vec2 worldPosition) const;
    void enableSpinTicks(bool enable);
    void enableDragSampling(bool enable);
    void creditReward();

    bool _subscribedToEvents = false;
    bool _showing = true;
    bool _animating = false;
    bool _spinning = false;
    bool _soundHold = false;
    int _rewardIndex = 0;
    int _velocityDirection = -1;
    float _lastRotationDegrees = 0;
    float _startAngleDegrees = 0;
    float _wheelAngularVelocity = 0;
    float _remainingDegrees = 0;
    float _totalRotationNeeded = 0;
    BonusSpinWheelContext _wheelContext;
    float _lastRotation = 0;
    // The speed tween of the first phase.
    engine::TweenHandle _accelerate;
    engine::ScopedConnection _spinTick;
    engine::ScopedConnection _dragTick;
};
