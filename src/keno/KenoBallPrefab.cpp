/*
 * Builds a drawn ball as two nested parts: the outer object holds its place on the table, while
 * the inner BallRect carries the artwork and is what flies and spins. The canvas group between
 * them starts at alpha 0 and lets taps through, so a ball is unseen until its entry fades it in.
 */
#include "keno/KenoBall.h"

#include "engine/Assets.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

constexpr engine::Vec2 kBallSize{KenoBall::kSize, KenoBall::kSize};

}  // namespace

std::unique_ptr<KenoBall> KenoBall::createPrefab() {
    auto ball = std::make_unique<KenoBall>();
    ball->setSize(kBallSize);
    ball->mainRect = ball.get();
    ball->kenoBallSprite = "art/keno/ball_red.svg";
    ball->desatBallSprite = "art/keno/ball.svg";

    auto* group = ball->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    group->setAlpha(0);
    group->setBlocksRaycasts(false);
    ball->canvasGroup = group;

    auto* inner = group->addChild<engine::Object>("BallRect");
    inner->setSize(kBallSize);
    ball->ballRect = inner;

    // At 1.5 times the ball's 94 the glow is 141 wide, leaving a rim of 23.5 on each side.
    auto* glow = inner->addChild<engine::Image>("GlowOverlay", "art/keno/ball_rainbow_glow.svg");
    glow->setSize(kBallSize.x * 1.5f, kBallSize.y * 1.5f);
    glow->setRaycastTarget(false);
    glow->setActive(false);
    ball->glowOverlay = glow;

    // The sprite path must already be set above; init later picks the sprite by whether the ball
    // is a power ball.
    auto* image = inner->addChild<engine::Image>("BallImage", ball->desatBallSprite);
    image->stretchToParent();
    image->setPreserveAspect(true);
    image->setRaycastTarget(false);
    ball->ballImage = image;

    auto* label = inner->addChild<engine::Label>("NumberText");
    label->stretchToParent();
    label->setFontSize(42);
    label->setBold(true);
    label->setWrap(false);
    ball->numberText = label;
    return ball;
}

void KenoBall::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
