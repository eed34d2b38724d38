/*
 * Runs the challenges screen on cards and dots that are created on demand and then reused. Opening
 * either hands a pending badge to the manager and closes, or shows the popup, lets refresh rebuild
 * the pages and scrolls to the display challenge. Paging works the other way round: the page
 * selected in the snap becomes the manager's display challenge. Index i means the same challenge
 * in the manager's active list, the cards and the dots, so all three are laid out together.
 */
#include "goals/TimedChallengePopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollView.h"
#include "goals/TimedChallengeBadgePopup.h"
#include "goals/TimedChallengeDisplayItem.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengeScreenContext.h"
#include "ui/PopupManager.h"
#include "ui/ScrollRectSnap.h"

#include <fmt/format.h>

#include <algorithm>

using velmora::system::PopupId;
using velmora::system::PopupManager;

TimedChallengePopup::TimedChallengePopup(std::string name) : Popup(std::move(name)) {}

TimedChallengePopup::~TimedChallengePopup() = default;

void TimedChallengePopup::open() {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) return;
    if (!engine::Assets::instance().has(kPrefabPath)) registerPrefab();
    manager->openPopup<TimedChallengePopup>(PopupId::TIMED_CHALLENGE, [](TimedChallengePopup* popup) {
        popup->show(true);
    });
}

void TimedChallengePopup::start() {
    subscribeToEvents(true);
}

void TimedChallengePopup::onDestroy() {
    subscribeToEvents(false);
}

void TimedChallengePopup::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _progressConnection.disconnect();
        _pageConnection.disconnect();
        return;
    }
    if (TimedChallengeManager* manager = TimedChallengeManager::instance()) {
        _progressConnection = engine::ScopedConnection(manager->ChallengeProgressEvent, [this](const std::string&) {
            // Spare cards left over from a longer list keep their last binding, which may be to a
            // challenge that is no longer active, so only cards in use are redrawn.
            for (TimedChallengeDisplayItem* card : cards)
                if (card->activeSelf()) card->refreshProgress();
        });
    }
    if (snap != nullptr)
        _pageConnection = engine::ScopedConnection(snap->IndexSelectedEvent, [this](int index) { onPageSelected(index); });
}

void TimedChallengePopup::show(bool shouldShow, Action onComplete) {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    if (shouldShow && manager != nullptr) {
        // A badge earned but not yet paid is paid first; the manager reopens this screen afterwards.
        for (TimedChallengeContext* challenge : manager->activeChallenges()) {
            // Only the first pending badge is handed over. The return comes before Popup::show, so
            // on this path neither the base class nor onComplete is called, and the loop does not
            // go on over a list the manager may have changed.
            if (challenge->progress()->pendingCollect()) {
                manager->collectChallengeReward(challenge);
                close();
                return;
            }
        }
    }
    Popup::show(shouldShow, std::move(onComplete));
    if (!shouldShow) return;
    // The display challenge is the page to open on.
    const std::string first = manager != nullptr ? manager->currentDisplayId() : std::string();
    // The id is copied before this call because refresh rebuilds the active list and resets the
    // pager, and a page selection raised on the way would replace the display challenge through
    // onPageSelected.
    refresh();
    if (manager == nullptr) return;
    const auto& active = manager->activeChallenges();
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (active[i]->Id() == first) {
            if (snap != nullptr) snap->scrollToIndex(static_cast<int>(i), true);
            markDot(static_cast<int>(i));
            // Puts the opening challenge back in case refresh or the scroll selected another. When
            // the id is no longer in the list, nothing here runs and the page and dot left by
            // refresh stand.
            manager->setCurrentDisplayChallenge(first);
            break;
        }
    }
}

void TimedChallengePopup::refresh() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    if (manager == nullptr) return;
    // Has to come before the list is read: the page count and the challenge pointers bound to the
    // cards below are taken from the rebuilt list.
    manager->checkActiveChallenges(false);
    const auto& active = manager->activeChallenges();
    const TimedChallengeScreenContext& texts = TimedChallengeScreenContext::current();
    if (emptyPanel != nullptr) emptyPanel->setActive(active.empty());
    if (emptyText != nullptr) emptyText->setText(texts.emptyChallengesText);
    if (badgeCountText != nullptr) {
        const int earned = manager->earnedBadgeCount();
        badgeCountText->setText(earned == 0 ? "You haven't earned any badges yet.."
                                            : fmt::format("{} Badges Earned", earned));
    }
    engine::Object* row = cardRow != nullptr ? cardRow->parent() : nullptr;
    if (cardRow != nullptr) {
        // The pool only grows. When the list goes from three challenges to two, the third card
        // stays and is switched off below, ready for a later list.
        while (cards.size() < active.size()) {
            if (!engine::Assets::instance().has(TimedChallengeDisplayItem::ASSET_PATH))
                TimedChallengeDisplayItem::registerPrefab();
            auto* card = cardRow->attach(TimedChallengeDisplayItem::createPrefab());
            card->setName(fmt::format("Card{}", cards.size()));
            cards.push_back(card);
        }
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const bool used = i < active.size();
            cards[i]->setActive(used);
            cards[i]->setLocalPosition(static_cast<float>(i) * kPageSpacing, 0);
            if (used) cards[i]->bind(active[i]);
        }
        // An empty list is laid out as one page, which keeps the width positive. Three challenges
        // give 2 * 2400 + 1760 = 6560, and none or one gives 1760.
        const float pages = std::max<float>(1, static_cast<float>(active.size()));
        if (row != nullptr) row->setSize((pages - 1) * kPageSpacing + kPageWidth, TimedChallengeDisplayItem::kHeight);
    }
    if (dotRow != nullptr) {
        while (dots.size() < active.size()) {
            auto* dot = dotRow->addChild<engine::Image>(fmt::format("Dot{}", dots.size()), "art/challenges/dot_off.svg");
            dot->setSize(36, 36);
            dot->setRaycastTarget(false);
            dots.push_back(dot);
        }
        const float spacing = 56;
        for (std::size_t i = 0; i < dots.size(); ++i) {
            dots[i]->setActive(i < active.size());
            // Centres the dots in use around the row's origin: two stand at -28 and 28, three at
            // -56, 0 and 56. The size is turned into a float before 1 is taken off, so an empty
            // list does not wrap around as an unsigned value.
            dots[i]->setLocalPosition((static_cast<float>(i) - (static_cast<float>(active.size()) - 1) / 2) * spacing, 0);
        }
    }
    if (snap != nullptr) snap->init(std::max<int>(1, static_cast<int>(active.size())), true);
    markDot(snap != nullptr ? snap->currentIndex : 0);
}

void TimedChallengePopup::markDot(int index) {
    for (std::size_t i = 0; i < dots.size(); ++i)
        dots[i]->setSprite(static_cast<int>(i) == index ? "art/challenges/dot_on.svg" : "art/challenges/dot_off.svg");
}

void TimedChallengePopup::onPageSelected(int index) {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    if (manager == nullptr) return;
    const auto& active = manager->activeChallenges();
    // The pager is given at least one page even when no challenge is active, so index 0 can arrive
    // with an empty list; such an index is dropped here.
    if (index < 0 || index >= static_cast<int>(active.size())) return;
    manager->setCurrentDisplayChallenge(active[std::size_t(index)]->Id());
    markDot(index);
}

void TimedChallengePopup::onBadgeClick() {
    TimedChallengeBadgePopup::open(true);
}
