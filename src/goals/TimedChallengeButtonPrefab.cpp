/*
 * Builds the lobby button: an icon, two labels for the alternating texts and a lock overlay with
 * its own padlock and line. The labels start blank and are written by refresh and the methods it
 * calls.
 */
#include "goals/TimedChallengeButton.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<TimedChallengeButton> TimedChallengeButton::createPrefab() {
    auto item = std::make_unique<TimedChallengeButton>();
    item->setSize(kWidth, kHeight);
    auto* button = addIconButton(item.get(), "Button", "art/challenges/button_challenges.svg", {kWidth, kHeight}, {0, 0});
    item->button = button;
    auto* icon = button->addChild<engine::Image>("Icon", "art/challenges/rank_win_3.svg");
    icon->setSize(96, 96);
    icon->setLocalPosition(-kWidth / 2 + 62, 0);
    icon->setRaycastTarget(false);
    // Both labels occupy the same box, since the cross-fade shows them in turn.
    item->timerText = addText(button, "TimerText", "", {kWidth - 115, 80}, {50, 0}, {.fontSize = 32, .bold = true, .wrap = false});
    item->alternateText = addText(button, "AlternateText", "", {kWidth - 115, 80}, {50, 0},
                                  {.fontSize = 32, .bold = true, .wrap = false});
    // Covers the whole button but is partly transparent (alpha 0.72), so what lies beneath would
    // shine through; refreshLock therefore hides both labels while locked.
    auto* lock = button->addChild<engine::Image>("Lock");
    lock->stretchToParent();
    lock->setColor({0.05f, 0.05f, 0.12f, 0.72f});
    auto* padlock = lock->addChild<engine::Image>("Padlock", "art/challenges/lock.svg");
    padlock->setSize(70, 82);
    // Same place as the icon, x = -250 + 62 = -188, so the padlock lies over it.
    padlock->setLocalPosition(-kWidth / 2 + 62, 0);
    padlock->setRaycastTarget(false);
    item->lockText = addText(lock, "LockText", "", {kWidth - 130, 80}, {50, 0}, {.fontSize = 34, .bold = true, .wrap = false});
    item->lockOverlay = lock;
    // The handler keeps the object's own address, which remains valid after the unique_ptr is
    // handed to the caller.
    TimedChallengeButton* raw = item.get();
    button->ClickedEvent.add([raw] { raw->onClick(); });
    return item;
}
