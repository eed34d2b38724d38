/*
 * Runs the wheel and grows the tree. spinWheel settles the roll first and then turns the wheel to
 * the matching angle, so the animation only shows a result already known; onSpinEnd applies it. A
 * roll of 1 ends the game, while the others update tree, picture and winnings and either free the
 * wheel for another spin or finish after the last one. _currentTree and _currentSpin carry the
 * progress from spin to spin.
 */
#include "locations/minigames/TreeMiniGame.h"

#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/MiniGameRules.h"
#include "locations/minigames/MiniGameSounds.h"

#include <cmath>

std::string TreeMiniGame::growthMessage(int growth) {
    return growth == 0 ? "No growth!" : "+" + std::to_string(growth) + " tree growth!";
}

void TreeMiniGame::spinWheel() {
    if (_state == MiniGameState::PLAYING || !acceptTap()) return;
    switchState(MiniGameState::PLAYING);
    // A whole number 1…6: a value times six would give 0 for a draw of exactly 0.
    const int roll = MiniGameRules::treeRoll(_currentSpin, engine::Random::range(1, 7));
    // With no wheel, or no angle listed for this roll, the result comes after a plain wait as long
    // as the turn.
    if (wheel == nullptr || static_cast<int>(wheelRotations.size()) < roll) {
        engine::Timer::after(this, 2.0, [this, roll] { onSpinEnd(roll); });
        return;
    }
    // Three extra turns from wherever the wheel rests, landing on the roll's angle.
    const float current = std::fmod(std::fmod(wheel->localEulerAngles().z, 360.0f) + 360.0f, 360.0f);
    const float target = static_cast<float>(wheelRotations[static_cast<std::size_t>(roll - 1)]);
    wheel->setLocalEulerAngles({0, 0, current});
    // The end angle comes to target - 1080. From 90 to a target of 60 the wheel turns 1110 degrees
    // backwards and stops at -1020, which looks the same as 60.
    engine::Tween::rotateZ(wheel, current + (target - current - 1080), 2.0)
        .setEase(engine::EaseType::EASE_IN_OUT_QUAD)
        .setOnComplete([this, roll] { onSpinEnd(roll); });
}

void TreeMiniGame::onSpinEnd(int roll) {
    // The state stays PLAYING here, so the wheel takes no spin while the end is pending.
    if (roll == 1) {
        playMiniGameSound(SoundManager::Sound::TREE_WRONG);
        noteStep("roll 1: withered");
        engine::Timer::after(this, 2.0, [this] { endGame(); });
        return;
    }
    playMiniGameSound(SoundManager::Sound::RIGHT);
    const int growth = MiniGameRules::treeGrowth(roll);
    showGrowthMessage(growth);
    const int before = _currentTree;
    _currentTree += growth;
    _currentSpin += 1;
    // Stage 3 shows treeSprites[2]. Stage 0, or one past the list, leaves the picture as it is.
    if (treeImage != nullptr && _currentTree >= 1 && _currentTree <= static_cast<int>(treeSprites.size()))
        treeImage->setSprite(treeSprites[static_cast<std::size_t>(_currentTree - 1)]);
    if (roll > 2) incrementAchievement("_grow");
    // A 6 passes both tests and counts twice; 3 to 5 count once and 2 not at all.
    if (roll > 5) incrementAchievement("_grow");
    // Only the spin that reaches full growth counts, not a later "No growth!" that stays there.
    if (_currentTree == 4 && before != 4) incrementAchievement("_full_growth");
    // The pay step counts from zero, so a tree of 4 asks for step 3. The result replaces the
    // earlier winnings.
    _totalWinnings = multiplierPay(_currentTree - 1);
    bindUI();
    noteStep("roll " + std::to_string(roll) + ": " + growthMessage(growth));
    // _currentSpin already includes this spin: after the fourth it is 4 and the game ends.
    if (_currentSpin < SPINS) {
        switchState(MiniGameState::WAITING);
        return;
    }
    engine::Timer::after(this, 2.0, [this] { endGame(); });
}

void TreeMiniGame::showGrowthMessage(int growth) {
    if (growthMessageText == nullptr) return;
    // The resting place is read only once, before the first move; read later, it could be a point
    // halfway up the rise.
    if (!_messageRestKnown) {
        _messageRest = growthMessageText->localPosition();
        _messageRestKnown = true;
    }
    // Tweens left from an earlier message would fade or move the new one.
    engine::Tween::cancel(growthMessageText);
    growthMessageText->setText(growthMessage(growth));
    growthMessageText->setActive(true);
    // The text starts 200 units low and rises for two seconds, fading in during the first and out
    // during the second.
    growthMessageText->setLocalPosition({_messageRest.x, _messageRest.y - 200, _messageRest.z});
    growthMessageText->setAlpha(0);
    engine::Tween::move(growthMessageText, _messageRest, 2.0);
    engine::Tween::alpha(growthMessageText, 1, 1.0);
    engine::Tween::alpha(growthMessageText, 0, 1.0).setDelay(1.0);
}
