#pragma once

#include "engine/Object.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
class Label;
}  // namespace engine

// The classic room's "2x PAYOUT" banner after red balls hit picks. Switched off while idle.
class RedBallMultiplierBanner : public engine::Object {
public:
    using OnComplete = std::function<void()>;

    static constexpr const char* kPrefabPath = "Prefabs/RedBallMultiplierBanner";
    // The round goes on this long after the banner appears; the banner then hides.
    static constexpr float kDisplayTime = 3.0f;

    explicit RedBallMultiplierBanner(std::string name = "RedBallMultiplierBanner");

    // Layout references (set by the prefab builder).
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Object* cloudBackground = nullptr;
    engine::Label* multiplierText = nullptr;

    void showMultiplierBanner(int redBallMultiplier, OnComplete onComplete);
    void show(bool shouldShow, float delay = 0);

    static std::string multiplierLabel(int redBallMultiplier);

    static std::unique_ptr<RedBallMultiplierBanner> createPrefab();
    static void registerPrefab();

    void awake() override;
};
