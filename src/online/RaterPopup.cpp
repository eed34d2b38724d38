/*
 * Decides when to ask for a rating and drives the popup's four pages. shouldOffer() reads the
 * player's counters, open() picks the first page, and the click handlers turn pages, pay the
 * reward or close. The counters those handlers write feed the next shouldOffer().
 */
#include "online/RaterPopup.h"

#include "engine/widgets/CanvasGroup.h"
#include "locations/LocationContext.h"
#include "online/SupportCenterPopup.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsEvents.h"
#include "util/SoundManager.h"

using velmora::data::UserInfo;
using velmora::system::PopupId;

namespace {

// An empty result means the counter is absent, which callers can tell apart from a stored zero.
std::optional<int> stat(const char* key) {
    const auto& stats = UserInfo::instance()->AchievementStatsDict();
    const auto it = stats.find(key);
    if (it == stats.end()) return std::nullopt;
    return it->second;
}

// The rating history belongs to no location: its counters carry no location prefix.
void count(const char* key, int amount) {
    UserInfo::instance()->incrementAchievement(LocationContext(), key, amount);
}

int level() {
    return UserInfo::instance()->Level();
}

}  // namespace

RaterPopup::RaterPopup(std::string name) : AnimatedPopup(std::move(name)) {}

bool RaterPopup::shouldOffer() {
    const UserInfo* user = UserInfo::instance();
    const std::optional<int> rated = stat(RATED_KEY);
    if (rated && *rated >= user->Version()) return false;
    const std::optional<int> awarded = stat(AWARDED_KEY);
    // Once the reward has been paid, three counted closes end the automatic offers: a count of 2
    // still passes, 3 does not.
    if (awarded && stat(CLOSE_KEY).value_or(0) > 2) return false;
    const int collects = user->Collects();
    // Offers fall on collect 5 and then on multiples of 15, so 15, 30 and 45 qualify while 10 does
    // not.
    return collects == 5 || (collects >= 6 && collects % 15 == 0);
}

void RaterPopup::open(bool forceLastPage) {
    if (!forceLastPage && !shouldOffer()) return;
    // Groups as (forceLastPage || award present) ? RATE_US : QUESTION; the counter's presence
    // decides, not its value.
    const int page = forceLastPage || stat(AWARDED_KEY) ? RATE_US : QUESTION;
    openAs<RaterPopup>(PopupId::RATE_US, [page](RaterPopup* popup) {
        popup->showOnly(page);
        popup->show(true);
    });
}

void RaterPopup::showOnly(int page) {
    _page = page;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        if (pages[i] == nullptr) continue;
        pages[i]->setActive(i == page);
        pages[i]->setAlpha(i == page ? 1.0f : 0.0f);
        // The pages lie on top of one another, so a hidden page must give up input as well as
        // visibility.
        pages[i]->setInteractable(i == page);
        pages[i]->setBlocksRaycasts(i == page);
    }
}

void RaterPopup::turn(int from, int to) {
    // Set before the fades start, so a tap on the outgoing question page already fails the _page
    // check in its handlers.
    _page = to;
    fadePageOut(pages[from]);
    fadePageIn(pages[to]);
}

void RaterPopup::havingFunYesClicked() {
    if (_page != QUESTION || closing()) return;
    // Turning first keeps the reward single: a second tap finds _page at THANKS and returns before
    // another 500 coins are added.
    turn(QUESTION, THANKS);
    UserInfo* user = UserInfo::instance();
    user->setCoins(user->Coins() + REWARD_COINS);
    count(AWARDED_KEY, 1);
    user->setPlays(user->Plays() + 1);
    user->save(true);
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::COLLECT_COINS);
    AnalyticsEvents::raterAwarded(level());
}

void RaterPopup::HavingFunNoClicked() {
    if (_page != QUESTION || closing()) return;
    turn(QUESTION, SORRY);
}

void RaterPopup::LaterClicked() {
    if (closing()) return;
    close();
    // Only closes after an award are counted; closing from the question page of a player without
    // one leaves the counter alone.
    if (stat(AWARDED_KEY)) {
        count(CLOSE_KEY, 1);
        UserInfo::instance()->save(false);
        AnalyticsEvents::raterIgnored(level());
    }
}

void RaterPopup::RateClicked() {
    if (closing()) return;
    UserInfo* user = UserInfo::instance();
    count(RATED_KEY, user->Version());
    user->setPlays(user->Plays() + 1);
    user->save(true);
    close();
    AnalyticsEvents::raterRateClicked(level());
    VelmoraWebServices::instance()->openRateURL();
}

void RaterPopup::ContactClicked() {
    if (closing()) return;
    SupportCenterPopup::open(SupportCenterPopup::SupportPage::HOME, nullptr);
    close();
}
