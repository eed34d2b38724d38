/*
 * Runs the daily goals screen, from listing goals to paying out the tiers of the meter. init()
 * refills it: displayOrder() picks the row order, applyFilter() counts and lays out the rows, and
 * bindUI() updates the meter and tiers. Row taps go through runOrQueue(), which acts at once or
 * leaves the action with the manager while the table is busy. The automatic sequence alternates
 * autoStep() and autoClaimStep() until nothing is left to claim. _animating blocks row taps,
 * _autoClosing marks the sequence, and _meterClaimRunning admits one tier claim at a time.
 */
#include "goals/DailyGoalsPopup.h"

#include "app/MainGame.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalItem.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalScrollRectSnap.h"
#include "goals/DailyGoalTab.h"
#include "goals/DailyGoalsMeter.h"
#include "goals/DailyGoalsMeterReward.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/GiftPopup.h"
#include "store/AdManager.h"
#include "store/AnalyticsEvents.h"
#include "store/OutOfPopup.h"
#include "store/StorePopup.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

using velmora::system::GameState;
using velmora::system::MainGame;
using velmora::system::PopupId;
using velmora::system::PopupManager;
using State = DailyGoalContext::DailyGoalState;
using Go = DailyGoalContext::GoAction;

namespace {

constexpr double kOneFrame = 1.0 / 60.0;

// The manager must exist before the screen is filled or updated, since the pointer is dereferenced
// directly.
DailyGoalManager& goals() {
    return *DailyGoalManager::instance();
}

int stateRank(State state) {
    switch (state) {
        case State::COMPLETE: return 2;
        case State::WAITING_FOR_COLLECTION: return 1;
        case State::IN_PROGRESS: return 0;
    }
    return 0;
}

}  // namespace

const char* toString(DailyGoalsPopup::FilterType filter) {
    switch (filter) {
        case DailyGoalsPopup::FilterType::NONE: return "NONE";
        case DailyGoalsPopup::FilterType::INCOMPLETE: return "INCOMPLETE";
        case DailyGoalsPopup::FilterType::COMPLETE: return "COMPLETE";
    }
    return "UNKNOWN";
}

DailyGoalsPopup::DailyGoalsPopup(std::string name) : Popup(std::move(name)) {}

DailyGoalsPopup::~DailyGoalsPopup() = default;

void DailyGoalsPopup::open(std::function<void()> onComplete) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("daily goals not shown: there is no popup manager");
        return;
    }
    // The prefab is registered on demand, and only if the popup context points at this path and
    // the assets do not hold it yet.
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::DAILY_GOALS);
    if (context != nullptr && context->filePath() == kPrefabPath && !engine::Assets::instance().has(kPrefabPath))
        registerPrefab();
    manager->openPopup<DailyGoalsPopup>(PopupId::DAILY_GOALS, [onComplete = std::move(onComplete)](DailyGoalsPopup* popup) {
        // The flags are cleared before init(), because bindUI() greys the rows according to
        // _animating.
        popup->_autoClosing = false;
        popup->setAnimating(false);
        popup->init(FilterType::INCOMPLETE);
        popup->show(true);
        if (onComplete) onComplete();
    });
}

DailyGoalsPopup* DailyGoalsPopup::openInstance() {
    PopupManager* manager = PopupManager::instance();
    return manager == nullptr ? nullptr : manager->getOpenPopup<DailyGoalsPopup>(PopupId::DAILY_GOALS);
}

// --- rules -----------------------------------------------------------------------------------

bool DailyGoalsPopup::isShown(const DailyGoalContext& goal, FilterType filter) {
    switch (filter) {
        case FilterType::NONE: return true;
        case FilterType::INCOMPLETE: return goal.state() != State::COMPLETE;
        case FilterType::COMPLETE: return goal.state() == State::COMPLETE;
    }
    return true;
}

std::vector<int> DailyGoalsPopup::displayOrder(const std::vector<DailyGoalContext>& list, FilterType filter) {
    // The result holds indices into the list, not goals. For the incomplete filter, goals that
    // wait for collection precede those in progress, and the further advanced come first: in
    // progress at 40, waiting, in progress at 70 gives 1, 2, 0. Completed goals rank highest but
    // isShown() hides them, so they take up no row.
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) order.push_back(i);
    if (filter != FilterType::INCOMPLETE) return order;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const DailyGoalContext& ga = list[static_cast<std::size_t>(a)];
        const DailyGoalContext& gb = list[static_cast<std::size_t>(b)];
        if (stateRank(ga.state()) != stateRank(gb.state())) return stateRank(ga.state()) > stateRank(gb.state());
        if (ga.progressPercentage() != gb.progressPercentage()) return ga.progressPercentage() > gb.progressPercentage();
        return a < b;
    });
    return order;
}

DailyGoalsPopup::RewardStatus DailyGoalsPopup::tierStatus(int k, int complete, int claimed) {
    // k counts from 0 and claimed is the number of tiers already taken, so tiers open strictly in
    // order. With one claimed, k = 0 is COMPLETE, k = 1 is ACTIVE or CLAIMABLE depending on the
    // goals done, and k = 2 stays INACTIVE however many are done.
    if (k < claimed) return RewardStatus::COMPLETE;
    if (k > claimed) return RewardStatus::INACTIVE;
    return complete >= DailyGoalManager::GOALS_PER_TIER * (k + 1) ? RewardStatus::CLAIMABLE : RewardStatus::ACTIVE;
}

// --- filling ---------------------------------------------------------------------------------

void DailyGoalsPopup::init(FilterType filter) {
    // init() runs again on filter changes and refills; after the first call this subscription does
    // nothing.
    subscribeToEvents(true);
    const std::vector<DailyGoalContext>& list = goals().dailyGoals();
    _currentGoals = displayOrder(list, filter);
    // Rows are added when the list outgrows them and are kept when it shrinks; layoutPage() hides
    // the surplus.
    if (createItem) {
        while (_displayItems.size() < _currentGoals.size()) _displayItems.push_back(createItem(*this));
    }
    for (std::size_t k = 0; k < _displayItems.size(); ++k) {
        if (k < _currentGoals.size()) {
            _displayItems[k]->init(this, list[static_cast<std::size_t>(_currentGoals[k])]);
        }
    }
    // Puts the marker on the current count without hops, so the animated call in bindUI() has
    // nothing to play for the same count.
    if (dailyGoalsMeter != nullptr) dailyGoalsMeter->setProgress(goals().completeDailyGoals(), false);
    _currentFilterType = filter;
    applyFilter();
    bindUI();
}

void DailyGoalsPopup::applyFilter() {
    // The count has to be complete before layoutPage(), which derives the number of pages and the
    // filler cells from it.
    _currentShowingCount = 0;
    for (std::size_t k = 0; k < _displayItems.size(); ++k) {
        const DailyGoalContext* goal = k < _currentGoals.size() ? _displayItems[k]->dailyGoalContext() : nullptr;
        if (goal != nullptr && isShown(*goal, _currentFilterType)) ++_currentShowingCount;
    }
    FilterChangedEvent.raise(_currentFilterType);
    for (DailyGoalTab* tab : tabs) tab->onFilterChanged(_currentFilterType);
    layoutPage();
}

int DailyGoalsPopup::pages() const {
    return snap != nullptr ? snap->pages() : std::max(1, pageCount(_currentShowingCount));
}

int DailyGoalsPopup::currentPage() const {
    // Without a snap the list rests on its top page, which has the highest number.
    return snap != nullptr ? snap->currentPage() : pages() - 1;
}

void DailyGoalsPopup::incrementPage(int amount) {
    hideHelp();
    if (snap != nullptr) snap->incrementPage(amount);
    refreshNavigation();
}

void DailyGoalsPopup::layoutPage() {
    // One column of every shown row, the top page's three first; the snap scrolls it page by page.
    const int p = std::max(1, pageCount(_currentShowingCount));
    int shown = 0;
    // Rows are placed by their centres below the root's origin: with a rowStep of 100, indices 0,
    // 1 and 2 lie at -50, -150 and -250.
    auto rowY = [this](int index) { return -rowStep / 2 - rowStep * static_cast<float>(index); };
    for (std::size_t k = 0; k < _displayItems.size(); ++k) {
        DailyGoalItem* item = _displayItems[k];
        const DailyGoalContext* goal = k < _currentGoals.size() ? item->dailyGoalContext() : nullptr;
        const bool visible = goal != nullptr && isShown(*goal, _currentFilterType);
        item->setActive(visible);
        // The index advances only for visible rows, so a hidden one leaves no gap in the column.
        if (visible) item->setLocalPosition(item->localPosition().x, rowY(shown++));
    }
    // Filler cells close the last page.
    const int fillers = fillerCells(_currentShowingCount);
    for (int i = 0; i < 2; ++i) {
        engine::Image* cell = emptySpaces[static_cast<std::size_t>(i)];
        if (cell == nullptr) continue;
        const bool used = i < fillers;
        cell->setActive(used);
        // Fillers carry on the row numbering: after four shown rows, the first filler takes index
        // 4.
        if (used) cell->setLocalPosition(cell->localPosition().x, rowY(_currentShowingCount + i));
    }
    // The height is set before setPages(), because the position applied there is a fraction of the
    // scroll range. setPages() also returns to the top page, so a new layout starts from the top.
    if (listRoot != nullptr) listRoot->setSize(listRoot->size().x, rowStep * ITEMS_PER_PAGE * static_cast<float>(p));
    if (snap != nullptr) snap->setPages(p);
    refreshNavigation();
}

// Page numbers run from the bottom up while the player reads from the top down, hence the
// reversal. With 4 pages, the top page 3 reads 1/4 and lights the first dot, and page 0 reads 4/4
// and lights the fourth.
void DailyGoalsPopup::refreshNavigation() {
    const int p = pages();
    if (downButton != nullptr) downButton->setActive(currentPage() > 0);
    if (upButton != nullptr) upButton->setActive(currentPage() < p - 1);
    for (std::size_t i = 0; i < paginationIndicators.size(); ++i) {
        engine::Image* dot = paginationIndicators[i];
        const int page = p - 1 - static_cast<int>(i);
        dot->setActive(static_cast<int>(i) < p);
        dot->setSprite(page == currentPage() ? "art/goals/page_dot_selected.svg" : "art/goals/page_dot.svg");
    }
    if (pageText != nullptr) pageText->setText(fmt::format("{}/{}", p - currentPage(), p));
}

void DailyGoalsPopup::bindUI() {
    const int complete = goals().completeDailyGoals();
    const int claimed = goals().dailyRewardIndex();
    if (dailyGoalsMeter != nullptr) dailyGoalsMeter->setProgress(complete, true);
    for (int k = 0; k < 3; ++k) {
        DailyGoalsMeterReward* reward = meterRewards[static_cast<std::size_t>(k)];
        if (reward == nullptr) continue;
        // The cast goes by number, so both status enums must keep the same values in the same
        // order.
        reward->setStatus(static_cast<DailyGoalsMeterReward::RewardStatus>(tierStatus(k, complete, claimed)));
    }
    // Fifteen goals alone are not enough: the list stays up until the third tier has been claimed
    // too.
    const bool allDone = claimed >= 3 && complete >= 15;
    if (completePanel != nullptr) completePanel->setActive(allDone);
    if (listRoot != nullptr) listRoot->setActive(!allDone);
    if (navigation != nullptr) navigation->setActive(!allDone);
    for (DailyGoalItem* item : _displayItems) {
        item->bindUI();
        // setAnimating() does nothing when the flag is unchanged, so rows created during a
        // sequence get their greying here.
        item->setGreyed(_animating);
    }
}

void DailyGoalsPopup::setAnimating(bool animating) {
    if (_animating == animating) return;
    _animating = animating;
    for (DailyGoalItem* item : _displayItems) item->setGreyed(animating);
}

// --- taps ------------------------------------------------------------------------------------

void DailyGoalsPopup::showHelp(const DailyGoalItem& item) {
    const DailyGoalContext* goal = item.dailyGoalContext();
    if (helpBubble == nullptr || goal == nullptr || goal->information().empty()) return;
    helpBubble->setText(goal->information());
    if (engine::Object* bubble = helpBubble->parent()) bubble->setActive(true);
}

void DailyGoalsPopup::hideHelp() {
    if (helpBubble != nullptr && helpBubble->parent() != nullptr) helpBubble->parent()->setActive(false);
}

// A tap on a goal waiting for collection turns it in; a tap on one in progress leads to where it
// can be played. A row that has lost its goal refills the list instead.
void DailyGoalsPopup::onItemClicked(DailyGoalItem& item) {
    if (_animating) return;
    const DailyGoalContext* goal = item.dailyGoalContext();
    if (goal == nullptr) {
        init(_currentFilterType);
        return;
    }
    if (goal->state() == State::WAITING_FOR_COLLECTION) {
        if (KenoGame* table = KenoGame::instance()) table->setAutoSpinActive(false);
        // Only the slot and the id are captured, because a queued action may run after the goals
        // have been replaced. turnIn() looks the goal up again and drops out if it is gone or no
        // longer claimable.
        runOrQueue([self = refAs<DailyGoalsPopup>(), slot = goal->objectiveIndex(), id = goal->uniqueID()] {
            if (self) self->turnIn(slot, id, false);
        });
        return;
    }
    if (goal->state() != State::IN_PROGRESS) return;
    // The go-action gets its own copy for the same reason: the sequence or the queue may outlast
    // the goal in the list.
    const DailyGoalContext copy = *goal;
    auto go = [self = refAs<DailyGoalsPopup>(), copy] {
        if (self) self->handleDailyGoalGoAction(copy);
    };
    KenoGame* table = KenoGame::instance();
    // These are the conditions under which runOrQueue() would defer the action.
    const bool mustQueue = MainGame::instance() != nullptr && MainGame::instance()->state() == GameState::IN_GAME &&
                           table != nullptr && table->state() != KenoGameState::PICKING_NUMBERS &&
                           table->state() != KenoGameState::CHECK_DAILY_GOALS;
    // If rewards are open and the table is free, they are collected first and the go-action runs
    // as the sequence's completion.
    if ((!goals().hasClaimableReward() && !goals().hasClaimableMeterReward()) || mustQueue) {
        runOrQueue(go);
        return;
    }
    autoHandleComplete(go);
}

// At a table, an action runs at once only while numbers are being picked or daily goals are
// checked. In other table states auto-spin is stopped, the rows are greyed and the manager holds
// the action.
void DailyGoalsPopup::runOrQueue(std::function<void()> action) {
    const MainGame* game = MainGame::instance();
    KenoGame* table = KenoGame::instance();
    const bool atTable = game != nullptr && game->state() == GameState::IN_GAME && table != nullptr;
    if (!atTable || table->state() == KenoGameState::PICKING_NUMBERS ||
        table->state() == KenoGameState::CHECK_DAILY_GOALS) {
        action();
        return;
    }
    table->setAutoSpinActive(false);
    setAnimating(true);
    goals().setQueuedDailyGoalAction([self = refAs<DailyGoalsPopup>(), action = std::move(action)] {
        if (!self) return;
        action();
        // If the action has started the automatic sequence, the greying is left for endSequence()
        // to lift.
        if (!self->_autoClosing) self->setAnimating(false);
    });
}

void DailyGoalsPopup::turnIn(DailyGoalContext::ObjectiveIndex slot, const std::string& id, bool) {
    // A second call for a goal that has already been turned in ends here.
    DailyGoalContext* goal = goals().findGoal(slot, id);
    if (goal == nullptr || !goal->canClaimReward()) return;
    setAnimating(true);
    DailyGoalItem* row = nullptr;
    for (DailyGoalItem* item : _displayItems) {
        if (item->slot() == slot && item->goalId() == id) row = item;
    }
    if (row != nullptr) row->popCheckmark();
    // The claim is made before the delay. The later refill only displays it, so closing the screen
    // in between does not undo it.
    goals().claimCompleteDailyGoal(*goal);
    if (row != nullptr) row->bindUI();
    engine::Timer::after(this, 0.8, [this] {
        init(_currentFilterType);
        // A single turn-in also claims a tier it has opened. During the automatic sequence
        // autoClaimStep() does that, and endSequence() ends the greying.
        if (!_autoClosing && goals().hasClaimableMeterReward()) {
            engine::Timer::after(this, 0.3, [this] { claimMeterReward(goals().dailyRewardIndex() + 1); });
        }
        if (!_autoClosing) setAnimating(false);
    });
}

// --- meter -----------------------------------------------------------------------------------

void DailyGoalsPopup::onMeterRewardClicked(int tier) {
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
    // Tiers count from 1 and dailyRewardIndex() is the number claimed, so only the next tier in
    // order can be taken; others just click.
    if (tier != goals().dailyRewardIndex() + 1) return;
    claimMeterReward(tier);
}

void DailyGoalsPopup::claimMeterReward(int tier) {
    if (_meterClaimRunning || !goals().hasClaimableMeterReward() || tier != goals().dailyRewardIndex() + 1) return;
    velmora::system::PopupContext* ctx = context();
    // Keeps close-all requests from closing this screen while the gift or wheel is up. The
    // callbacks below lift it again.
    if (ctx != nullptr) ctx->setIgnoreCloseAll(true);
    _meterClaimRunning = true;
    // The third tier is paid with the bonus wheel. Its callback lifts the close-all guard before
    // calling closeAll(), so that this screen closes as well.
    if (tier == 3) {
        goals().setMeterWheelPending(true);
        BonusWheelPopup::open([self = refAs<DailyGoalsPopup>()] {
            if (self) {
                self->_meterClaimRunning = false;
                if (self->context() != nullptr) self->context()->setIgnoreCloseAll(false);
            }
            if (PopupManager* manager = PopupManager::instance()) manager->closeAll();
        });
        return;
    }
    if (canvasGroup() != nullptr) engine::Tween::alpha(canvasGroup(), 0, 0.5);
    const DailyTierRewardContext& reward = goals().getDailyTierRewardContext(tier);
    // Dividing by 100.0 keeps the fraction and the sum is rounded up: 25 percent of 1010 is 252.5
    // and pays 253 coins.
    const int coins = static_cast<int>(
        std::ceil(reward.CoinsPercent() / 100.0 * velmora::data::UserInfo::instance()->collectBonusAmount()));
    const int powerups = reward.Powerups();
    GiftPopup::open(
        tier == 1 ? GiftPopup::GiftType::DAILYGOALS_METER_1 : GiftPopup::GiftType::DAILYGOALS_METER_2, coins, powerups,
        // The tier is recorded with its credit: a second claim or a kill after this pays nothing more.
        [tier, coins, powerups] { DailyGoalManager::instance()->creditDailyRewardTier(tier, coins, powerups); },
        [self = refAs<DailyGoalsPopup>()] {
            // The credit has its own callback, which does not need this screen; this one only
            // fades the screen back in and refreshes the tiers.
            if (!self) return;
            self->_meterClaimRunning = false;
            if (self->canvasGroup() != nullptr) engine::Tween::alpha(self->canvasGroup(), 1, 0.5);
            if (self->context() != nullptr) self->context()->setIgnoreCloseAll(false);
            self->bindUI();
        });
}

// --- closing ---------------------------------------------------------------------------------

void DailyGoalsPopup::onDismissPopup() {
    // The sequence closes the screen itself if it was started for that, so further dismissals are
    // ignored while it runs.
    if (_autoClosing) return;
    if (!goals().hasClaimableReward() && !goals().hasClaimableMeterReward()) {
        close();
        return;
    }
    // Open rewards are collected before closing, once the table allows it.
    runOrQueue([self = refAs<DailyGoalsPopup>()] {
        if (!self) return;
        self->autoHandleComplete([self] {
            if (self) self->close();
        });
    });
}

void DailyGoalsPopup::autoHandleComplete(std::function<void()> onComplete) {
    // Set before the delay, so that dismissals are already ignored while the first step is
    // pending.
    _autoClosing = true;
    hideHelp();
    // Goals waiting for collection are hidden under the complete filter and come first under the
    // incomplete one, so the sequence plays there.
    if (_currentFilterType != FilterType::INCOMPLETE) {
        init(FilterType::INCOMPLETE);
    } else if (snap != nullptr) {
        // Setting the same page count again is a way to jump to the top page without easing.
        snap->setPages(snap->pages());
        refreshNavigation();
    }
    engine::Timer::after(this, 0.5, [this, onComplete = std::move(onComplete)] {
        setAnimating(true);
        autoStep(onComplete);
    });
}

void DailyGoalsPopup::autoStep(std::function<void()> onComplete) {
    if (!goals().hasClaimableReward() || goals().completeDailyGoals() >= 15) {
        // The flags are cleared before the callback, since a go-action may call onDismissPopup(),
        // which returns early while _autoClosing is set.
        endSequence();
        if (onComplete) onComplete();
        return;
    }
    // One goal is turned in per step, and the order is worked out afresh each time because the
    // previous claim has changed it.
    for (int slot : displayOrder(goals().dailyGoals(), FilterType::INCOMPLETE)) {
        const DailyGoalContext& goal = goals().dailyGoals()[static_cast<std::size_t>(slot)];
        if (!goal.canClaimReward()) continue;
        turnIn(goal.objectiveIndex(), goal.uniqueID(), false);
        break;
    }
    // The 1.1 s wait outlasts the 0.8 s after which turnIn() refills the list, so the next step
    // starts from updated rows.
    engine::Timer::after(this, 1.1, [this, onComplete = std::move(onComplete)] { autoClaimStep(onComplete); });
}

void DailyGoalsPopup::autoClaimStep(std::function<void()> onComplete) {
    if (!goals().hasClaimableMeterReward()) {
        autoStep(std::move(onComplete));
        return;
    }
    // While a tier is still claimable but a claim or gift is in progress, this checks again one
    // frame later instead of claiming twice.
    if (_meterClaimRunning || (PopupManager::instance() != nullptr && PopupManager::instance()->isPopupOpenAndActive(PopupId::GIFT))) {
        engine::Timer::after(this, kOneFrame, [this, onComplete = std::move(onComplete)] { autoClaimStep(onComplete); });
        return;
    }
    // The tier is read before the claim, as crediting it can move the index on.
    const int tier = goals().dailyRewardIndex() + 1;
    claimMeterReward(tier);
    if (tier == 3) {
        // The wheel closes every popup when it is done.
        endSequence();
        // onComplete is not called on this path, so a go-action waiting for the sequence does not
        // follow the third tier.
        return;
    }
    engine::Timer::after(this, 1.1 + kOneFrame, [this, onComplete = std::move(onComplete)] { autoClaimStep(onComplete); });
}

void DailyGoalsPopup::endSequence() {
    _autoClosing = false;
    setAnimating(false);
}

void DailyGoalsPopup::close() {
    hideHelp();
    // The meter switches burst and rays on with a hop and leaves them on until told otherwise.
    if (dailyGoalsMeter != nullptr) dailyGoalsMeter->hideEffects();
    Popup::close();
}

void DailyGoalsPopup::reset() {
    // Closing (close-all too) ends the sequence; nothing of it runs on a screen no one sees.
    engine::Tween::cancel(this);
    // The timer that would clear this flag may have been cancelled above; left set, it would block
    // refills for later draws.
    _refillPending = false;
    _autoClosing = false;
    _meterClaimRunning = false;
    setAnimating(false);
    // A close during a gift would otherwise leave the screen faded out at its next opening.
    if (canvasGroup() != nullptr) canvasGroup()->setAlpha(1);
    Popup::reset();
}

// --- go-actions ------------------------------------------------------------------------------

void DailyGoalsPopup::handleDailyGoalGoAction(const DailyGoalContext& goal) {
    MainGame* game = MainGame::instance();
    KenoGame* table = KenoGame::instance();
    // A current location is part of the test because start() dereferences it whenever atTable
    // holds.
    const bool atTable = game != nullptr && game->state() == GameState::IN_GAME && table != nullptr &&
                         table->currentLocation() != nullptr;
    if (atTable) table->setAutoSpinActive(false);
    // A goal tied to a location is played there; otherwise bound stays null and the cases below
    // choose a random or the current one.
    const LocationContext* bound =
        game != nullptr && goal.location() != Location::NONE ? &game->getLocationContext(goal.location()) : nullptr;
    auto random = [game] { return game != nullptr ? game->randomUnlockedLocation() : nullptr; };
    auto current = [&] { return atTable ? table->currentLocation() : random(); };
    auto start = [&](const LocationContext* where) {
        if (where == nullptr || game == nullptr) return;
        // If the table is already at the wanted location, the popup is also dismissed to uncover
        // it.
        if (atTable && table->currentLocation()->location() == where->location()) onDismissPopup();
        game->startKenoGame(*where);
    };
    switch (goal.goAction()) {
        case Go::NONE: break;
        case Go::PLAY_KENO: start(bound != nullptr ? bound : random()); break;
        case Go::PLAY_POWER_UP: {
            start(bound != nullptr ? bound : random());
            // The table is fetched again because start() may have changed which one is running.
            KenoGame* now = KenoGame::instance();
            if (velmora::data::UserInfo::instance()->Powerups() <= 0 && (now == nullptr || !now->powerupActive()))
                OutOfPopup::open(false);
            break;
        }
        case Go::PLAY_HIGHEST_UNLOCKED:
            if (game != nullptr) start(game->randomHighestUnlockedLocation());
            break;
        case Go::PLAY_BET_MAX:
        case Go::PLAY_BET_100:
        // Goals about the bet can be met at any table, so the current one is preferred to a random
        // one.
        case Go::PLAY_BET_1000: start(bound != nullptr ? bound : current()); break;
        case Go::PLAY_RANGE:
            start(bound != nullptr ? bound : current());
            // The numbers are picked after start(), on the board of whichever table is then
            // current.
            if (KenoGame* now = KenoGame::instance(); now != nullptr && now->kenoBoard() != nullptr)
                now->kenoBoard()->autoPick(true);
            onDismissPopup();
            break;
        case Go::STORE_COINS: StorePopup::open(StorePopup::DisplayPage::COINS); break;
        case Go::STORE_POWERUPS: StorePopup::open(StorePopup::DisplayPage::POWERUPS); break;
        case Go::WATCH_AD: {
            // The reward never depends on a completed view: a failed or skipped ad still counts.
            auto onEnd = [trait = goal.trait()] {
                // The callback holds only the trait and reaches the manager by its instance, so it
                // works even if this screen is gone when the ad ends.
                DailyGoalManager::instance()->tryCompleteGoal(trait, Location::NONE, 1, 0);
                DailyGoalsPopup::open();
            };
            if (AdManager* ads = AdManager::instance()) {
                ads->requestRewarded(onEnd);
            } else {
                onEnd();
            }
            break;
        }
        case Go::LOBBY:
            if (PopupManager* manager = PopupManager::instance()) manager->closeAll();
            if (game != nullptr) game->switchState(GameState::MAIN_LOBBY);
            break;
    }
    // Reported for all actions, NONE included, after the action itself has been carried out.
    goals().fireGoActionEvent(goal.goAction());
    AnalyticsEvents::dailyGoalGo(goal.uniqueID(), goal.trait(), LocationContext::getLocationName(goal.location()));
}

// --- video reset -----------------------------------------------------------------------------

void DailyGoalsPopup::onClickVideoButton() {
    hideHelp();
    if (context() != nullptr) {
        // For one second closeAll() passes this screen over; the timer then restores normal
        // closing.
        context()->setIgnoreCloseAll(true);
        engine::Timer::after(this, 1.0, [this] {
            if (context() != nullptr) context()->setIgnoreCloseAll(false);
        });
    }
    // New goals are drawn even if the screen has gone by the time the ad ends; only the refill
    // needs it. With no ad manager the reset happens at once.
    auto onEnd = [self = refAs<DailyGoalsPopup>()] {
        AnalyticsEvents::dailyGoalsReset(velmora::data::UserInfo::instance()->Level());
        DailyGoalManager::instance()->regenerateDailyGoals();
        if (self) self->init(FilterType::INCOMPLETE);
    };
    if (AdManager* ads = AdManager::instance()) {
        ads->requestRewarded(onEnd);
    } else {
        onEnd();
    }
}

// --- frame and events --------------------------------------------------------------------------

void DailyGoalsPopup::update() {
    Popup::update();
    if (timerText != nullptr) timerText->setText("New goals in: " + goals().dailyGoalsTimer());
}

void DailyGoalsPopup::subscribeToEvents(bool subscribe) {
    // Repeated calls with the same value change nothing, so handlers are not connected twice.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    _connections.clear();
    if (!subscribe) return;
    DailyGoalManager& manager = goals();
    // A drag can turn the page too.
    if (snap != nullptr)
        _connections.emplace_back(snap->PageChangedEvent, [this](int) {
            hideHelp();
            refreshNavigation();
        });
    // A new draw raises one event per slot: refill once, at the end of the frame's work.
    _connections.emplace_back(manager.DailyGoalGeneratedEvent, [this](DailyGoalContext&) {
        // The first event of a burst schedules the refill and the rest are absorbed by the flag. A
        // hidden screen skips it, as open() runs init() anyway.
        if (!active() || _refillPending) return;
        _refillPending = true;
        engine::Timer::after(this, 0, [this] {
            _refillPending = false;
            init(_currentFilterType);
        });
    });
    _connections.emplace_back(manager.DailyGoalCompletedEvent, [this](DailyGoalContext&) {
        if (!active()) return;
        hideHelp();
        // A completed goal can affect the tiers, so everything is rebound, whereas plain progress
        // below touches only the rows.
        bindUI();
    });
    _connections.emplace_back(manager.DailyGoalIncrementedEvent, [this](DailyGoalContext&) {
        if (!active()) return;
        for (DailyGoalItem* item : _displayItems) item->bindUI();
    });
}

void DailyGoalsPopup::onDestroy() {
    // The handlers hold a bare pointer to this screen, so they are disconnected before the base
    // class tears it down.
    subscribeToEvents(false);
    Popup::onDestroy();
}
