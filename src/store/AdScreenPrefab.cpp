/*
 * Builds the ad card in code: a canvas sorted above the game, a full background, the texts, the
 * progress bar and the close button. The parts that change while the ad runs are stored in the
 * screen's public pointers, through which present(), update() and refresh() later drive them.
 */
#include "store/AdScreen.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<AdScreen> AdScreen::createPrefab() {
    auto screen = std::make_unique<AdScreen>();
    // The click handler needs a plain pointer, because the unique_ptr is handed to the caller; the
    // screen's address stays the same when ownership moves.
    AdScreen* raw = screen.get();
    screen->stretchToParent();
    auto* canvas = screen->addChild<engine::Canvas>("Canvas");
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    canvas->stretchToParent();
    // The whole picture swallows taps: nothing of the game beneath is reachable while the ad plays.
    auto* background = canvas->addChild<engine::Image>("Background", "art/store/ad_screen.svg");
    background->stretchToParent();

    // Left empty here, since the wording depends on the showing; present() fills it in.
    screen->kindText =
        addText(canvas, "KindText", "", {1600, 80}, {0, 420}, {.fontSize = 52, .bold = true, .wrap = false});
    addText(canvas, "SponsorText", "Velmora Keno sandbox ad", {1200, 60}, {0, -300},
            {.fontSize = 40, .wrap = false, .color = {0.8f, 0.85f, 1, 1}});
    screen->countdownText = addText(canvas, "CountdownText", "", {200, 100}, {-960, 500},
                                    {.fontSize = 64, .bold = true, .wrap = false});
    screen->rewardText = addText(canvas, "RewardText", "Reward earned!", {1400, 140}, {0, -160},
                                 {.fontSize = 96, .bold = true, .wrap = false, .color = {1, 0.86f, 0.3f, 1}});
    // Hidden until update() sees the video finish, and then shown only for a rewarded ad.
    screen->rewardText->setActive(false);

    auto* track = canvas->addChild<engine::Image>("ProgressBack", "art/store/ad_progress_back.svg");
    track->setSize(1600, 24);
    track->setLocalPosition(0, -520);
    track->setRaycastTarget(false);
    // The same size and place as the track, and added after it. Only the fill amount changes: at
    // 15 s of a 30 s video refresh() sets 0.5, half of the 1600 width.
    auto* fill = canvas->addChild<engine::Image>("ProgressFill", "art/store/ad_progress.svg");
    fill->setSize(1600, 24);
    fill->setLocalPosition(0, -520);
    fill->setFillMethod(engine::Image::FillMethod::HORIZONTAL);
    fill->setFillAmount(0);
    fill->setRaycastTarget(false);
    screen->progressFill = fill;

    screen->closeButton = addIconButton(canvas, "CloseButton", kCloseButtonArt,
                                        {kCloseButtonSize, kCloseButtonSize}, {1000, 520});
    screen->closeButton->ClickedEvent.add([raw] { raw->onCloseClicked(); });
    return screen;
}
