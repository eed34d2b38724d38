/*
 * Pays the bonus of a new level and celebrates it on a timed popup. open() either credits the
 * profile directly, when the popup cannot be used, or has PopupManager open it and run init() and
 * show(). init() marks the bonus as pending and starts a chain of fades and timers; whichever
 * comes first of that chain, close(), reset(), another init() or onDestroy() pays it through
 * creditBonus(). The _bonusPending flag shared by these paths keeps a bonus from being paid twice.
 */
#include "hud/LevelUpPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

// A function-local static is built on first use, so a hook can be installed without depending on
// the order in which globals are initialised. All popup instances share it.
LevelUpPopup::PlosionHook& coinPlosionHook() {
    static LevelUpPopup::PlosionHook hook;
    return hook;
}

LevelUpPopup::PlosionHook& powerupPlosionHook() {
    static LevelUpPopup::PlosionHook hook;
    return hook;
}

// Adds a bonus straight to the profile when no popup can be shown for it.
void creditWithoutPopup(int coins, int powerups) {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    if (coins != 0) user->setCoins(user->Coins() + coins);
    if (powerups != 0) user->setPowerups(user->Powerups() + powerups);
}

}  // namespace

LevelUpPopup::LevelUpPopup(std::string name) : Popup(std::move(name)) {}

LevelUpPopup::~LevelUpPopup() = default;

void LevelUpPopup::setCoinPlosionHook(PlosionHook hook) {
    coinPlosionHook() = std::move(hook);
}

void LevelUpPopup::setPowerupPlosionHook(PlosionHook hook) {
    powerupPlosionHook() = std::move(hook);
}

void LevelUpPopup::open(int newLevel, int chipBonus, int powerupBonus) {
    PopupManager* manager = PopupManager::instance();
    // The popup is what pays the level's bonus; when it cannot appear the player still gets it.
    if (manager == nullptr) {
        engine::Log::warn("level {} bonus credited without a popup: there is no popup manager", newLevel);
        creditWithoutPopup(chipBonus, powerupBonus);
        return;
    }
    if (manager->isLoading(PopupId::LEVEL_UP)) {
        engine::Log::info("level {} bonus credited at once: the level-up popup is still loading", newLevel);
        creditWithoutPopup(chipBonus, powerupBonus);
        return;
    }
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::LEVEL_UP);
    // The built-in prefab is registered on first need, and only when the popup's context points at
    // its path; a context with another path must find its asset already present.
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath)) {
        registerPrefab();
    }
    if (context == nullptr || !engine::Assets::instance().has(context->filePath())) {
        engine::Log::warn("level {} bonus credited without a popup: no level-up prefab", newLevel);
        creditWithoutPopup(chipBonus, powerupBonus);
        return;
    }
    manager->openPopup<LevelUpPopup>(PopupId::LEVEL_UP,
                                     [newLevel, chipBonus, powerupBonus](LevelUpPopup* popup) {
                                         popup->init(newLevel, chipBonus, powerupBonus);
                                         popup->show(true);
                                     });
}

void LevelUpPopup::init(int level, int coins, int powerups) {
    // Must run before the fields below are overwritten, because it pays from _coins and _powerups
    // of the previous init.
    creditBonus(true);
    cancelTimeline();
    _level = level;
    _coins = coins;
    _powerups = powerups;
    _bonusPending = true;
    _closing = false;

    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::LEVEL_UP);
    if (levelCanvasGroup != nullptr) levelCanvasGroup->setAlpha(1);
    if (amountsCanvasGroup != nullptr) amountsCanvasGroup->setAlpha(0);
    if (levelText != nullptr) levelText->setText(std::to_string(level));
    if (coinAmountText != nullptr) coinAmountText->setText(Utils::formatAmount(coins));
    if (powerupPanel != nullptr) powerupPanel->setActive(powerups > 0);
    if (powerups > 0 && powerupAmountText != nullptr) powerupAmountText->setText(Utils::formatAmount(powerups));

    // A new bet opens when this level's rung of the ladder is higher than the one before it.
    const std::vector<int>& ladder = KenoGame::betAmounts();
    bool newBet = false;
    if (!ladder.empty()) {
        const int last = static_cast<int>(ladder.size()) - 1;
        // Both indexes are clamped to the ladder. With rungs 1, 5, 10, level 2 compares 5 with 1
        // and announces 5; level 1 compares 1 with 1 and level 4 compares 10 with 10, so neither
        // announces a bet.
        const int current = ladder[static_cast<std::size_t>(std::clamp(level - 1, 0, last))];
        const int previous = ladder[static_cast<std::size_t>(std::clamp(level - 2, 0, last))];
        newBet = current > previous;
        if (newBet && newMaxBetText != nullptr)
            newMaxBetText->setText(fmt::format("New Bet Unlocked: {}", current));
    }
    if (newMaxBetText != nullptr) newMaxBetText->setActive(newBet);

    // Level shown for a while, then swapped for the bonus, which is paid once it is on screen.
    auto creditNow = [this] { creditBonus(true); };
    auto showAmounts = [this, creditNow] {
        if (amountsCanvasGroup != nullptr) {
            _amountsFade = engine::Tween::alpha(amountsCanvasGroup, 1, kAmountsFadeInSeconds);
            _amountsFade.setEase(engine::EaseType::EASE_OUT_SINE).setOnComplete(creditNow);
        } else {
            _amountsFade = engine::Timer::after(this, kAmountsFadeInSeconds, creditNow);
        }
    };
    // The level holds for 2.0 s and is gone at 2.4 s; the amounts are fully visible at 2.7 s and
    // the bonus is paid then, ahead of the close timer at 4.0 s. A missing canvas group is
    // replaced by a timer of the same length, so payment does not depend on the layout.
    if (levelCanvasGroup != nullptr) {
        _levelFade = engine::Tween::alpha(levelCanvasGroup, 0, kLevelFadeOutSeconds);
        _levelFade.setDelay(kLevelShowSeconds)
            .setEase(engine::EaseType::EASE_IN_SINE)
            .setOnComplete(showAmounts);
    } else {
        _levelFade = engine::Timer::after(this, kLevelShowSeconds + kLevelFadeOutSeconds, showAmounts);
    }
    _closeTimer = engine::Timer::after(this, kAutoCloseSeconds, [this] { close(); });
}

void LevelUpPopup::creditBonus(bool withEffects) {
    if (!_bonusPending) return;
    // Cleared before paying, so a call that comes back here while the profile changes or an effect
    // runs finds nothing left to pay.
    _bonusPending = false;
    creditWithoutPopup(_coins, _powerups);
    if (!withEffects) return;
    if (coinPlosionHook() && _coins > 0) coinPlosionHook()(coinPlosionPoint, _coins);
    if (powerupPlosionHook() && _powerups > 0) powerupPlosionHook()(powerupPlosionPoint, _powerups);
}

void LevelUpPopup::cancelTimeline() {
    _levelFade.cancel();
    _amountsFade.cancel();
    _closeTimer.cancel();
}

void LevelUpPopup::close() {
    if (!canClose() || _closing) return;
    _closing = true;
    // Closed early (by the player or by a closeAll), the bonus is still the player's.
    creditBonus(true);
    cancelTimeline();
    engine::Ref<LevelUpPopup> self = refAs<LevelUpPopup>();
    // The base close waits for the callback of show(false). The Ref is tested because the popup
    // may be gone by then, and the qualified call bypasses this override, which would return at
    // once while _closing is set.
    show(false, [self] {
        if (LevelUpPopup* popup = self.get()) popup->Popup::close();
    });
}

void LevelUpPopup::onCloseClick() {
    close();
}

void LevelUpPopup::reset() {
    Popup::reset();
    creditBonus(true);
    cancelTimeline();
    _closing = false;
}

void LevelUpPopup::onDestroy() {
    Popup::onDestroy();
    // Pays without effects, since the points the hooks would start from belong to the popup being
    // destroyed.
    creditBonus(false);
}
