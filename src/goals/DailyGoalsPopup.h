#pragma once

#include "engine/Event.h"
#include "goals/DailyGoalContext.h"
#include "ui/Popup.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class Label;
class ScrollView;
}  // namespace engine

class DailyGoalItem;
class DailyGoalsMeter;
class DailyGoalsMeterReward;
class DailyGoalTab;
class DailyGoalScrollRectSnap;

// The day's twenty goals in pages of three: turn finished goals in, jump to where a goal is played,
// claim the three meter tiers, or swap the whole set for a video. Opened over the lobby or a running
// table; what is asked for during a round waits in DailyGoalManager::queuedDailyGoalAction until the
// table reaches its daily-goals check.
//
// Rows, queued actions and the closing sequence hold a goal's slot and id, never a reference into the
// set: a midnight renewal or a video reset replaces every goal while the screen is open.
class DailyGoalsPopup : public velmora::system::Popup {
public:
    enum class FilterType : int { NONE = 0, INCOMPLETE = 1, COMPLETE = 2 };
    static constexpr int ITEMS_PER_PAGE = 3;
    static constexpr const char* kPrefabPath = "Prefabs/Popups/DailyGoalsPopup";

    using OnFilterChanged = std::function<void(FilterType)>;
    engine::Event<FilterType> FilterChangedEvent;

    explicit DailyGoalsPopup(std::string name = "DailyGoalsPopup");
    ~DailyGoalsPopup() override;

    static void open(std::function<void()> onComplete = nullptr);
    static DailyGoalsPopup* openInstance();

    // --- pure rules (the screen, the bot and tests share them) ---------------------------
    // Slots of the goals in display order for a filter.
    static std::vector<int> displayOrder(const std::vector<DailyGoalContext>& goals, FilterType filter);
    static bool isShown(const DailyGoalContext& goal, FilterType filter);
    // Empty cells that fill the last page: n mod 3 = 2 → 1, = 1 → 2.
    static int fillerCells(int visible) { return visible % 3 == 2 ? 1 : visible % 3 == 1 ? 2 : 0; }
    static int pageCount(int visible) { return (visible + ITEMS_PER_PAGE - 1) / ITEMS_PER_PAGE; }
    // The look of tier button k (0-based) with `complete` goals and `claimed` tiers.
    enum class RewardStatus : int { INACTIVE = 0, ACTIVE = 1, CLAIMABLE = 2, COMPLETE = 3 };
    static RewardStatus tierStatus(int k, int complete, int claimed);

    // --- the screen ----------------------------------------------------------------------
    void init(FilterType filter);
    FilterType currentFilterType() const { return _currentFilterType; }
    int currentShowingCount() const { return _currentShowingCount; }
    bool animating() const { return _animating; }
    bool autoClosing() const { return _autoClosing; }
    void setAnimating(bool animating);
    const std::vector<DailyGoalItem*>& displayItems() const { return _displayItems; }

    // The player's close request: closes at once when nothing waits, else turns everything in first.
    void onDismissPopup();
    // A tap on a row (its button).
    void onItemClicked(DailyGoalItem& item);
    void handleDailyGoalGoAction(const DailyGoalContext& goal);
    void onMeterRewardClicked(int tier);
    void claimMeterReward(int tier);
    void onClickVideoButton();
    // Page control.
    void incrementPage(int amount);
    int currentPage() const;
    int pages() const;
    void refresh() { bindUI(); }

    void close() override;
    void reset() override;
    void update() override;
    void onDestroy() override;

    static std::unique_ptr<DailyGoalsPopup> createPrefab();
    static void registerPrefab();

    // Layout references (set by the prefab builder).
    engine::Label* timerText = nullptr;
    engine::Label* pageText = nullptr;
    // The column of rows inside the scrolling window; rows sit rowStep apart from its top.
    engine::Object* listRoot = nullptr;
    engine::ScrollView* scrollRect = nullptr;
    float rowStep = 220;
    engine::Object* completePanel = nullptr;
    engine::Object* navigation = nullptr;
    engine::Button* upButton = nullptr;
    engine::Button* downButton = nullptr;
    engine::Label* helpBubble = nullptr;
    engine::Button* closeButton = nullptr;
    std::array<engine::Image*, 2> emptySpaces{};
    std::vector<engine::Image*> paginationIndicators;
    DailyGoalsMeter* dailyGoalsMeter = nullptr;
    std::array<DailyGoalsMeterReward*, 3> meterRewards{};
    std::vector<DailyGoalTab*> tabs;
    DailyGoalScrollRectSnap* snap = nullptr;
    // Row factory of the prefab: a new, unbound row under listRoot.
    std::function<DailyGoalItem*(DailyGoalsPopup&)> createItem;

    void showHelp(const DailyGoalItem& item);
    void hideHelp();

private:
    void subscribeToEvents(bool subscribe);
    void applyFilter();
    void layoutPage();
    void refreshNavigation();
    void bindUI();
    // Runs now when nothing is being played, else becomes the table's queued action.
    void runOrQueue(std::function<void()> action);
    void turnIn(DailyGoalContext::ObjectiveIndex slot, const std::string& id, bool pulse);
    void autoHandleComplete(std::function<void()> onComplete);
    void autoStep(std::function<void()> onComplete);
    void autoClaimStep(std::function<void()> onComplete);
    void endSequence();

    std::vector<DailyGoalItem*> _displayItems;
    std::vector<int> _currentGoals;
    FilterType _currentFilterType = FilterType::INCOMPLETE;
    bool _animating = false;
    bool _autoClosing = false;
    int _currentShowingCount = 0;
    bool _subscribedToEvents = false;
    bool _meterClaimRunning = false;
    bool _refillPending = false;
    std::vector<engine::ScopedConnection> _connections;
};

const char* toString(DailyGoalsPopup::FilterType filter);
