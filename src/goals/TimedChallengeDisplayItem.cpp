/*
 * Fills one challenge card from the challenge and its progress record, and keeps it current.
 * Binding sets every part and chooses between the in-progress panel and the collect button; the
 * progress and time refreshes then redo only their own lines, the latter driven by the frame
 * update. Nearly all widget pointers are checked before use, so a layout may leave some out. Taps
 * are passed on to the manager, the game or the info bubble.
 */
#include "goals/TimedChallengeDisplayItem.h"

#include "app/MainGame.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/TimedChallengeContext.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengePopup.h"
#include "goals/TimedChallengeProgressContext.h"
#include "goals/TimedChallengeScreenContext.h"
#include "goals/TimedChallengeTexts.h"
#include "keno/KenoGame.h"
#include "keno/KenoGameState.h"
#include "online/CacheManager.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <algorithm>

using velmora::system::MainGame;

TimedChallengeDisplayItem::TimedChallengeDisplayItem(std::string name) : engine::Object(std::move(name)) {}

// The raw pointer is kept for later refreshes and taps, so the challenge must stay alive until the
// card is bound again. Binding null only drops the pointer: the widgets keep what they showed, and
// the refreshes return early.
void TimedChallengeDisplayItem::bind(TimedChallengeContext* challenge) {
    _challenge = challenge;
    if (challenge == nullptr) return;
    const auto record = challenge->progress();
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    // A complete record has level 3, which is held to 2 so that the last goal and its reward stay
    // on the card. The reward lookup needs this, because it matches levels exactly.
    const int level = std::min(record->badgeLevel(), 2);
    const GoalContext* goal = challenge->getGoalByLevel(level);

    for (int k = 0; k < static_cast<int>(rankImages.size()); ++k) {
        engine::Image* image = rankImages[static_cast<std::size_t>(k)];
        const GoalContext* rankGoal = challenge->getGoalByLevel(k);
        const std::vector<std::string>* sprites =
            manager != nullptr && rankGoal != nullptr ? manager->getBadgeSprites(rankGoal->EventName()) : nullptr;
        // The sprite list may be missing or shorter than the row of ranks; such a rank gets an
        // empty sprite name.
        image->setSprite(sprites != nullptr && k < static_cast<int>(sprites->size()) ? (*sprites)[std::size_t(k)] : "");
        // With badge level 2, ranks 0 and 1 show in colour at full size and rank 2 is grey at 0.9.
        const bool earned = k < record->badgeLevel();
        image->setMaterial(earned ? "" : "Greyscale");
        const float scale = earned ? 1.0f : 0.9f;
        image->setLocalScale({scale, scale, 1});
    }
    if (nameText != nullptr) nameText->setText(challenge->DisplayName());
    // Without a table on screen the highest bet is taken from the end of the bet list, or is 0
    // when that list is empty.
    const int maxBet = KenoGame::instance() != nullptr ? KenoGame::instance()->maxBet()
                                                       : (KenoGame::betAmounts().empty() ? 0 : KenoGame::betAmounts().back());
    const auto lines = TimedChallengeTexts::rewardLines(challenge->getRewardAmount(level, RewardType::COINS),
                                                        challenge->getRewardAmount(level, RewardType::POWERUPS), maxBet);
    if (rewardText != nullptr) rewardText->setText(lines.main);
    if (secondRewardText != nullptr) {
        secondRewardText->setText(lines.second);
        secondRewardText->setActive(lines.secondVisible);
    }
    if (goalText != nullptr) goalText->setText(goal != nullptr ? TimedChallengeTexts::goalText(goal->DisplayTitle(), goal->Quantity()) : "");

    // The badge picture: the same URL is asked for once per binding; the cache answers from memory.
    const std::string url = challenge->BadgeUrl().empty() || challenge->BadgeUrl().find("://") != std::string::npos
                                ? challenge->BadgeUrl()
                                : TimedChallengeManager::badgeUrlPrefix() + challenge->BadgeUrl();
    // Binding the same challenge again with the same picture skips this block, so the badge does
    // not blink. The bound id is updated only after the block, which lets this test still see the
    // previous binding.
    if (url != _loadingUrl || _boundId != record->challengeId()) {
        _loadingUrl = url;
        if (badgeImage != nullptr) badgeImage->setTexture(nullptr);
        if (loadingIndicator != nullptr) loadingIndicator->setActive(!url.empty());
        if (CacheManager* cache = CacheManager::instance(); cache != nullptr && !url.empty()) {
            engine::Ref<TimedChallengeDisplayItem> self = refAs<TimedChallengeDisplayItem>();
            cache->getTextureByUrl(url, [self, url](CacheManager::Picture picture) {
                // The answer may come after the card is gone or bound to another picture. The weak
                // reference covers the first case and the URL comparison the second, so a late
                // answer cannot overwrite a newer badge.
                if (!self || self->_loadingUrl != url) return;
                if (self->loadingIndicator != nullptr) self->loadingIndicator->setActive(false);
                // A picture with 4 bytes of raw data or fewer is not shown. The loading indicator
                // has already been switched off by then, whatever arrived.
                if (self->badgeImage != nullptr && picture && picture->rawDataSize() > 4) self->badgeImage->setTexture(picture);
            });
        }
    }
    _boundId = record->challengeId();

    const bool pending = record->pendingCollect();
    if (inProgressPanel != nullptr) inProgressPanel->setActive(!pending);
    if (collectButton != nullptr) collectButton->setActive(pending);
    if (completeText != nullptr) {
        const bool showComplete = pending && record->isComplete();
        completeText->setActive(showComplete);
        completeText->setText(TimedChallengeScreenContext::current().completionText);
        if (showComplete) {
            completeText->setLocalScale({2, 2, 1});
            // A second binding may come while the first animation still runs; cancelling it keeps
            // two tweens from scaling the same label. The label starts at double size and settles
            // at normal size.
            _completeTween.cancel();
            _completeTween = engine::Tween::scale(completeText, {1, 1, 1}, 1.0).setEase(engine::EaseType::EASE_OUT_ELASTIC);
        }
    }
    // These widgets matter only while no badge waits to be paid, so they are left alone otherwise.
    // An open info bubble is closed by each such binding.
    if (!pending) {
        bool cut = false;
        if (locationText != nullptr) locationText->setText(TimedChallengeTexts::shortTarget(challenge->DisplayTarget(), &cut));
        if (infoButton != nullptr) infoButton->setActive(cut);
        if (infoBubbleText != nullptr) infoBubbleText->setText(challenge->DisplayTarget());
        if (infoBubble != nullptr) infoBubble->setActive(false);
        if (goButton != nullptr) goButton->setActive(!playableLocations().empty());
        if (minBetText != nullptr)
            minBetText->setText(fmt::format("Min Bet: {}", Utils::formatAmount(goal != nullptr ? goal->MinBet() : 0)));
        refreshProgress();
    }
    // The flag is set before the time refresh, which may clear it again. That refresh stays last
    // because an expired challenge can make the screen rebuild its cards, this one included.
    _timeUpdates = challenge->endDateTime().has_value();
    if (timePanel != nullptr) timePanel->setActive(_timeUpdates && !pending);
    refreshTime();
}

void TimedChallengeDisplayItem::refreshProgress() {
    if (_challenge == nullptr) return;
    const auto record = _challenge->progress();
    // The record is fetched anew, since the identity may have changed since binding. Without a
    // goal the line ends in 0 and the bar keeps its sprite.
    const GoalContext* goal = _challenge->getGoalByLevel(std::min(record->badgeLevel(), 2));
    if (progressText != nullptr)
        progressText->setText(fmt::format("{} / {}", Utils::formatAmount(record->Progress()),
                                          Utils::formatAmount(goal != nullptr ? goal->Quantity() : 0)));
    if (progressFill != nullptr) {
        progressFill->setFillAmount(static_cast<float>(record->progressPercentage()));
        TimedChallengeManager* manager = TimedChallengeManager::instance();
        const std::string* look = manager != nullptr && goal != nullptr ? manager->getProgressBarMaterial(goal->EventName()) : nullptr;
        if (look != nullptr) progressFill->setSprite(*look);
    }
}

void TimedChallengeDisplayItem::refreshTime() {
    if (_challenge == nullptr || timeText == nullptr) return;
    const auto end = _challenge->endDateTime();
    if (!end) {
        _timeUpdates = false;
        return;
    }
    timeText->setText(TimedChallengeTexts::timeLeft(*end));
    // The flag is cleared first so that the expiry is handled once rather than every second. The
    // manager then rebuilds the active set before the screen refreshes, because the screen reads
    // that set.
    if (end->unixMs() < engine::Clock::nowMs()) {
        _timeUpdates = false;
        if (TimedChallengeManager* manager = TimedChallengeManager::instance()) manager->checkActiveChallenges(true);
        // The screen that shows this card rebuilds its cards from the new set.
        for (engine::Object* o = parent(); o != nullptr; o = o->parent()) {
            if (auto* screen = dynamic_cast<TimedChallengePopup*>(o)) {
                screen->refresh();
                break;
            }
        }
    }
}

void TimedChallengeDisplayItem::update() {
    if (!_timeUpdates || world() == nullptr) return;
    const double now = world()->time().time;
    if (now < _nextTimeRefresh) return;
    // At world time 12.4 the next refresh is due at 13.4. The field starts at 0, so the first
    // update of a new card refreshes at once.
    _nextTimeRefresh = now + 1.0;
    refreshTime();
}

std::vector<const LocationContext*> TimedChallengeDisplayItem::playableLocations() const {
    std::vector<const LocationContext*> out;
    MainGame* game = MainGame::instance();
    if (_challenge == nullptr || game == nullptr) return out;
    for (const LocationContext* location : game->unlockedLocations()) {
        // Empty targets give no locations here, although such a challenge counts everywhere, so
        // its card shows no go button.
        if (!_challenge->Targets().empty() && _challenge->Targets().find(location->displayName()) != std::string::npos)
            out.push_back(location);
    }
    return out;
}

void TimedChallengeDisplayItem::onGoClick() {
    KenoGame* table = KenoGame::instance();
    MainGame* game = MainGame::instance();
    // A table that is still picking numbers does not stop here: the player is taken to a matching
    // location at once.
    if (table != nullptr && table->state() != KenoGameState::PICKING_NUMBERS &&
        game != nullptr && game->state() == velmora::system::GameState::IN_GAME) {
        // Mid-round the tap only stops auto-spin; the round finishes where it is.
        table->setAutoSpinActive(false);
        return;
    }
    // The list is worked out again at the tap rather than kept from binding, so it follows the
    // locations unlocked by then. One of them is picked at random.
    const auto locations = playableLocations();
    if (locations.empty() || game == nullptr) return;
    const LocationContext* target = locations[std::size_t(engine::Random::range(0, static_cast<int>(locations.size())))];
    game->startKenoGame(*target);
    if (auto* popups = velmora::system::PopupManager::instance()) popups->closePopup(velmora::system::PopupId::TIMED_CHALLENGE);
}

void TimedChallengeDisplayItem::onCollectClick() {
    // The manager ignores a null challenge, one with nothing to collect, and a tap while another
    // reward is being collected.
    if (TimedChallengeManager* manager = TimedChallengeManager::instance()) manager->collectChallengeReward(_challenge);
}

void TimedChallengeDisplayItem::onInfoClick() {
    if (infoBubble != nullptr) infoBubble->setActive(!infoBubble->activeSelf());
}
