/*
 * Fills one card of the badge collection from a progress record and, when it is still known, the
 * record's challenge. Names, ranks, date and progress are written at once, while the picture
 * arrives later through a cache callback. _loadingUrl holds the address the card wants now, which
 * lets a late reply for an earlier badge be recognised. A card can be bound again to another
 * record, so visibility and transparency are set in both directions.
 */
#include "goals/TimedChallengeBadgeDisplayItem.h"

#include "engine/Clock.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/TimedChallengeContext.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengeProgressContext.h"
#include "online/CacheManager.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <algorithm>

TimedChallengeBadgeDisplayItem::TimedChallengeBadgeDisplayItem(std::string name) : engine::Object(std::move(name)) {}

// The lookup goes through the manager by challenge id; a missing manager, an unknown id and an
// empty name all end in the same fallback text.
std::string TimedChallengeBadgeDisplayItem::displayName(const TimedChallengeProgressContext& record) {
    const TimedChallengeManager* manager = TimedChallengeManager::instance();
    const TimedChallengeContext* challenge =
        manager != nullptr ? manager->storedChallengeOfRecord(record.challengeId()) : nullptr;
    if (challenge != nullptr && !challenge->DisplayName().empty()) return challenge->DisplayName();
    // A season the server no longer lists: the record keeps only its id.
    return kPastChallengeName;
}

void TimedChallengeBadgeDisplayItem::bind(const std::shared_ptr<TimedChallengeProgressContext>& record) {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    const TimedChallengeContext* challenge = record->challengeContext();
    if (challenge != nullptr) {
        // The probe is a scratch record that puts the challenge's address through the same
        // badgeFileName() as the record's. Comparing file names means an address that differs
        // elsewhere but gives the same name causes neither a change nor a profile save.
        TimedChallengeProgressContext probe;
        probe.setBadgeUrl(challenge->BadgeUrl());
        if (probe.badgeFileName() != record->badgeFileName()) {
            record->setBadgeUrl(challenge->BadgeUrl());
            if (manager != nullptr) manager->saveProfile();
        }
    }
    const std::string url = record->badgeUrl();
    // Binding the same address again keeps the current picture or the request under way. A new
    // address clears the texture first, so the previous badge's picture does not stay under the
    // new name.
    if (url != _loadingUrl) {
        _loadingUrl = url;
        if (badgeImage != nullptr) badgeImage->setTexture(nullptr);
        if (CacheManager* cache = CacheManager::instance(); cache != nullptr && !url.empty()) {
            engine::Ref<TimedChallengeBadgeDisplayItem> self = refAs<TimedChallengeBadgeDisplayItem>();
            // The reply may come after the card is gone or bound to another badge: if A was
            // requested and then B, the reply for A fails the address test. A null picture, or one
            // with 4 bytes or fewer, is ignored and the texture stays cleared.
            cache->getTextureByUrl(url, [self, url](CacheManager::Picture picture) {
                if (!self || self->_loadingUrl != url || self->badgeImage == nullptr) return;
                if (picture && picture->rawDataSize() > 4) self->badgeImage->setTexture(picture);
            });
        }
    }
    for (int k = 0; k < static_cast<int>(rankImages.size()); ++k) {
        const GoalContext* goal = challenge != nullptr ? challenge->getGoalByLevel(k) : nullptr;
        const std::vector<std::string>* sprites =
            manager != nullptr && goal != nullptr ? manager->getBadgeSprites(goal->EventName()) : nullptr;
        engine::Image* image = rankImages[std::size_t(k)];
        // Used when the goal's event has no sprite for this rank. The index is clamped to the
        // list: with two spin sprites, ranks 0, 1 and 2 take sprites 0, 1 and 1.
        const std::string fallback = manager != nullptr && !manager->badgeSpinSprites.empty()
                                         ? manager->badgeSpinSprites[std::size_t(std::min<int>(k, int(manager->badgeSpinSprites.size()) - 1))]
                                         : std::string();
        image->setSprite(sprites != nullptr && k < int(sprites->size()) ? (*sprites)[std::size_t(k)] : fallback);
        // badgeLevel() counts earned ranks while k starts at zero: at level 1, rank 0 keeps its
        // colours and ranks 1 and 2 turn grey.
        image->setMaterial(k >= record->badgeLevel() ? "Greyscale" : "");
    }
    if (nameText != nullptr) nameText->setText(displayName(*record));
    const bool complete = record->isComplete();
    if (badgeGroup != nullptr) badgeGroup->setAlpha(complete ? 1.0f : 0.5f);
    if (dateText != nullptr) {
        dateText->setActive(complete);
        if (complete) {
            // The date is stored in UTC but shown in the player's own time zone, so the day can
            // differ from the stored one near midnight.
            const engine::CalendarTime local = engine::DateTime::utc(record->completedUtcDate()).toLocal().calendar();
            dateText->setText(fmt::format("{}/{}/{}", local.month, local.day, local.year));
        }
    }
    // The date and the bar exclude each other; an incomplete record whose challenge is unknown
    // shows neither.
    const bool showProgress = !complete && challenge != nullptr;
    if (progressBar != nullptr) progressBar->setActive(showProgress);
    if (showProgress) {
        // The number of earned ranks is also the index of the next goal: level 1 reads goal 1, the
        // second one. The clamp to 2 keeps the index on the last of the three goals.
        const GoalContext* goal = challenge->getGoalByLevel(std::min(record->badgeLevel(), 2));
        if (progressText != nullptr)
            progressText->setText(fmt::format("{} / {}", Utils::formatAmount(record->Progress()),
                                              Utils::formatAmount(goal != nullptr ? goal->Quantity() : 0)));
        if (progressFill != nullptr) {
            progressFill->setFillAmount(static_cast<float>(record->progressPercentage()));
            const std::string* look = manager != nullptr && goal != nullptr ? manager->getProgressBarMaterial(goal->EventName()) : nullptr;
            if (look != nullptr) progressFill->setSprite(*look);
        }
    }
}
