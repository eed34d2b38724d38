/*
 * Builds the overlay's object tree and fills in the references that BigWinAnimation animates.
 * Everything visible hangs under one canvas group, so a single alpha fades the whole celebration.
 * Parts that must not show at once start hidden: the group at alpha 0, the amount at scale 0, the
 * vortex and dismiss button inactive.
 */
#include "keno/BigWinAnimation.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"

#include <cmath>

namespace {

// The arc below divides by kCoinCount - 1, so this must stay at 2 or more.
constexpr int kCoinCount = 12;

}  // namespace

std::unique_ptr<BigWinAnimation> BigWinAnimation::createPrefab() {
    auto overlay = std::make_unique<BigWinAnimation>();
    overlay->stretchToParent();

    auto* group = overlay->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    group->setAlpha(0);
    overlay->canvasGroup = group;

    // Swallows taps so the table underneath cannot be played while the win is celebrated.
    auto* dim = group->addChild<engine::Image>("Dim");
    dim->stretchToParent();
    dim->setColor({0, 0, 0, 0.78f});

    auto* vortex = group->addChild<engine::ParticleEmitter>("CoinVortex");
    vortex->setLocalPosition(0, 700);
    vortex->setEmitArea({2208, 40});
    vortex->setDirection(-90, 40);
    vortex->setStartSpeed(250, 600);
    vortex->setStartSize(40, 70);
    vortex->setLifetime(2.5f);
    vortex->setEmissionRate(60);
    vortex->setGravity({0, -400});
    vortex->setStartColor({1, 0.84f, 0.2f, 1});
    vortex->setActive(false);
    overlay->coinVortex = vortex;

    // The coins rest in a smile under the count-up, lowest in the middle, so the amount stays in
    // clear view while it rolls (the middle coin's top is well below the amount's foot).
    for (int i = 0; i < kCoinCount; ++i) {
        auto* coin = group->addChild<engine::Image>("Coin" + std::to_string(i), "art/keno/coin.svg");
        // The angle runs from 0.08 to 0.92 of a half turn. Coin 0 lands near x -794, y -187, coin
        // 5 near y -299, and coin 11 mirrors coin 0 on the right.
        const float angle = 3.14159265f * (0.08f + 0.84f * static_cast<float>(i) / (kCoinCount - 1));
        coin->setSize(120, 120);
        coin->setPreserveAspect(true);
        coin->setRaycastTarget(false);
        coin->setLocalPosition(-std::cos(angle) * 820, -300 + (1 - std::sin(angle)) * 150);
        overlay->coins.push_back(coin);
    }

    // The label sits inside a plain object, and init scales that parent while the text is set on
    // the label.
    auto* headline = group->addChild<engine::Object>("BigWinText");
    headline->setSize(1400, 260);
    headline->setLocalPosition(0, 170);
    overlay->bigWinText = headline;

    auto* main = headline->addChild<engine::Label>("MainText", "BIG WIN");
    main->stretchToParent();
    main->setFontSize(190);
    main->setBold(true);
    main->setWrap(false);
    main->setColor({1, 0.84f, 0.2f, 1});
    overlay->mainText = main;

    auto* amount = group->addChild<engine::Label>("WinAmountText", "+0");
    amount->setSize(1400, 160);
    amount->setLocalPosition(0, -60);
    amount->setFontSize(130);
    amount->setBold(true);
    amount->setWrap(false);
    // Matches the scale init starts the count-up from, so the amount stays unseen until its tween
    // begins.
    amount->setLocalScale(0);
    overlay->winAmountText = amount;

    auto* dismiss = group->addChild<engine::Button>("DismissButton");
    dismiss->setSize(420, 130);
    dismiss->setLocalPosition(0, -460);
    auto* face = dismiss->addChild<engine::Image>("Background", "art/ui/button_green.svg");
    face->stretchToParent();
    auto* caption = dismiss->addChild<engine::Label>("Text", "COLLECT");
    caption->stretchToParent();
    caption->setFontSize(60);
    caption->setBold(true);
    dismiss->setActive(false);
    overlay->dismissButton = dismiss;
    // The handler captures a plain pointer because the unique_ptr is handed to the caller; the
    // button sits inside the overlay it points to.
    BigWinAnimation* raw = overlay.get();
    dismiss->ClickedEvent.add([raw] { raw->show(false); });
    return overlay;
}

void BigWinAnimation::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
