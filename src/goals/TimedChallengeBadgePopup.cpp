/*
 * Collects the badge records and lays them out as a grid of cards, three to a row. Opening
 * registers the prefab if needed, then fills the popup and shows it. The cards are kept in items
 * and reused on later refreshes, each bound to the record at its own index. Closing may lead back
 * to the challenges screen, depending on how the popup was opened.
 */
#include "goals/TimedChallengeBadgePopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Label.h"
#include "goals/TimedChallengeBadgeDisplayItem.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengePopup.h"
#include "goals/TimedChallengeScreenContext.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>

using velmora::system::PopupId;
using velmora::system::PopupManager;

TimedChallengeBadgePopup::TimedChallengeBadgePopup(std::string name) : Popup(std::move(name)) {}

void TimedChallengeBadgePopup::open(bool fromTimedChallengePopup) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) return;
    if (!engine::Assets::instance().has(kPrefabPath)) registerPrefab();
    // The origin flag and the cards are set before show, so the popup has its content when it
    // starts to appear.
    manager->openPopup<TimedChallengeBadgePopup>(PopupId::TIMED_CHALLENGE_BADGES,
                                                 [fromTimedChallengePopup](TimedChallengeBadgePopup* popup) {
                                                     popup->_fromTimedChallengePopup = fromTimedChallengePopup;
                                                     popup->refresh();
                                                     popup->show(true);
                                                 });
}

void TimedChallengeBadgePopup::refresh() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    std::vector<std::shared_ptr<TimedChallengeProgressContext>> records;
    if (manager != nullptr) {
        // Runs before the records are read, so the list below reflects whatever the check changes.
        manager->checkActiveChallenges(false);
        for (const auto& record : manager->progressContexts())
            if (record->isComplete() || record->isAnActiveChallenge()) records.push_back(record);
        // Saved records are held by value while bind takes a shared pointer, so each card works on
        // its own copy. They are added last, which places the history after the current
        // challenges.
        for (const TimedChallengeProgressContext& old : manager->localSavedProgressContexts())
            records.push_back(std::make_shared<TimedChallengeProgressContext>(old));
    }
    if (emptyText != nullptr) {
        emptyText->setText(TimedChallengeScreenContext::current().emptyCollectionText);
        emptyText->setActive(records.empty());
    }
    if (grid == nullptr) return;
    constexpr int kColumns = 3;
    const float spacingX = TimedChallengeBadgeDisplayItem::kWidth + 40;
    const float spacingY = TimedChallengeBadgeDisplayItem::kHeight + 40;
    // The pool only grows. After a refresh with 7 records and then one with 4, cards 4 to 6 stay
    // in items, inactive, until they are needed again.
    while (items.size() < records.size()) {
        auto* item = grid->attach(TimedChallengeBadgeDisplayItem::createPrefab());
        item->setName(fmt::format("Badge{}", items.size()));
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool used = i < records.size();
        items[i]->setActive(used);
        const int column = static_cast<int>(i % kColumns), line = static_cast<int>(i / kColumns);
        items[i]->setLocalPosition((column - 1) * spacingX, -line * spacingY);
        if (used) items[i]->bind(records[i]);
    }
    // Rounds up to whole rows: 7 records give (7 + 2) / 3 = 3 lines. An empty collection still
    // counts as one row, so the height does not drop to zero.
    const int lines = static_cast<int>((records.size() + kColumns - 1) / kColumns);
    grid->setSize(kPanelWidth - 100, std::max(1, lines) * spacingY);
}

void TimedChallengeBadgePopup::close() {
    // A refused close must leave the origin flag as it is, so that a later close can still go
    // back.
    if (!canClose()) return;
    // The flag is read before it is cleared. A forced close does not reopen the challenges screen.
    const bool back = _fromTimedChallengePopup && !isForceClosing();
    _fromTimedChallengePopup = false;
    if (back) TimedChallengePopup::open();
    Popup::close();
}
