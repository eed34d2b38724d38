#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class CanvasGroup;
class Label;
class ParticleEmitter;
}  // namespace engine

class KenoGame;

// The full-screen big-win overlay. Switched off while idle; the table starts it after a big round and
// continues the round from its completion.
class BigWinAnimation : public engine::Object {
public:
    using OnComplete = std::function<void()>;

    static constexpr const char* kPrefabPath = "Prefabs/BigWinAnimation";
    // How long the overlay celebrates before it fades out (or offers its dismiss button).
    static constexpr float kDisplayTime = 4.0f;
    static constexpr float kFadeTime = 0.5f;
    // The "+N" count-up: it starts this long after the overlay and runs this long.
    static constexpr double kCountDelay = 0.25;
    static constexpr double kCountDuration = 2.0;

    explicit BigWinAnimation(std::string name = "BigWinAnimation");
    ~BigWinAnimation() override;

    // Layout references (set by the prefab builder).
    std::vector<engine::Object*> coins;
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Button* dismissButton = nullptr;
    engine::Object* bigWinText = nullptr;
    engine::Label* winAmountText = nullptr;
    engine::Label* mainText = nullptr;
    engine::ParticleEmitter* coinVortex = nullptr;
    float velocityMultiplier = 5;

    // persistent: after the display time the dismiss button is offered instead of fading out.
    void init(int amountWon, bool isMega, bool persistent, OnComplete onComplete);
    void show(bool shouldShow);

    KenoGame* kenoGame() const;
    void setKenoGame(KenoGame* game) { _kenoGame = game; }

    static std::unique_ptr<BigWinAnimation> createPrefab();
    static void registerPrefab();

    void awake() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    // Stops everything in flight and switches off without completing.
    void switchOff();
    void stopAnimations();

    KenoGame* _kenoGame = nullptr;
    bool _subscribedToEvents = false;
    bool _linger = false;
    OnComplete _onComplete;
    std::vector<engine::Vec3> _coinRestPositions;
    engine::Vec3 _bigWinTextScale = engine::Vec3::one();
    engine::ScopedConnection _tableStateConnection;
    engine::ScopedConnection _appStateConnection;
};
