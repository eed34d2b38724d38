#pragma once

#include "engine/Object.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
class Image;
class Label;
}  // namespace engine

class KenoGame;

// One drawn ball. The table initialises it with its number, parks or places it (mainRect) and lets it
// fly in; the landing callback is what lights the board.
class KenoBall : public engine::Object {
public:
    using OnLanded = std::function<void()>;

    static constexpr const char* kPrefabPath = "Prefabs/KenoBall";
    // How far above its resting place a ball starts its entry.
    static constexpr float kDropHeight = 500.0f;
    static constexpr float kEntryDuration = 0.5f;
    // Width and height of a ball: ten of them stack in a tube between the top bar and the screen's foot.
    static constexpr float kSize = 94.0f;

    explicit KenoBall(std::string name = "KenoBall");
    ~KenoBall() override;

    // Layout references (set by the prefab builder). mainRect is the ball object itself.
    engine::Object* ballRect = nullptr;
    engine::Object* mainRect = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Image* ballImage = nullptr;
    engine::Label* numberText = nullptr;
    std::string kenoBallSprite;
    std::string desatBallSprite;
    engine::Object* glowOverlay = nullptr;

    int number() const { return _number; }
    bool isPower() const { return _isPower; }

    void init(int number, bool isPower);
    // Parks the ball: invisible, at its place, unscaled; an entry still running is dropped without
    // calling back.
    void reset();
    // The ball flies in after `delay` seconds in the table's animation style; onComplete runs when it
    // has landed (never, if the ball is reset or destroyed first).
    void animateIn(float delay = 0, OnLanded onComplete = nullptr);

    // The table used for the animation style: the one wired, else the nearest above, else the live one.
    KenoGame* kenoGame() const;
    void setKenoGame(KenoGame* game) { _kenoGame = game; }

    static std::unique_ptr<KenoBall> createPrefab();
    static void registerPrefab();

private:
    void cancelEntry();

    KenoGame* _kenoGame = nullptr;
    int _number = 0;
    bool _isPower = false;
};
