#pragma once

#include "engine/Event.h"
#include "ui/Popup.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class Label;
class ScrollView;
}  // namespace engine

class ScrollRectSnap;
class TimedChallengeDisplayItem;

// The challenges screen: one card per active challenge on snapping pages with a dot per page, the
// badge count and the button to the badge collection. Opened with a badge payment pending it pays
// that badge first (the manager opens the screen again afterwards).
class TimedChallengePopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/TimedChallengePopup";
    static constexpr float kPanelWidth = 1800;
    static constexpr float kPanelHeight = 1100;
    // One card per page, a page as wide as the scroll view.
    static constexpr float kPageWidth = kPanelWidth - 40;
    // Cards are a screen apart so a neighbour never shows beside the panel.
    static constexpr float kPageSpacing = 2400;

    explicit TimedChallengePopup(std::string name = "TimedChallengePopup");
    ~TimedChallengePopup() override;

    static void open();

    // Layout references (set by the prefab builder).
    engine::Label* titleText = nullptr;
    engine::Label* badgeCountText = nullptr;
    engine::Object* emptyPanel = nullptr;
    engine::Label* emptyText = nullptr;
    engine::ScrollView* scrollRect = nullptr;
    ScrollRectSnap* snap = nullptr;
    engine::Object* cardRow = nullptr;
    engine::Object* dotRow = nullptr;
    engine::Button* badgeButton = nullptr;
    engine::Button* closeButton = nullptr;

    std::vector<TimedChallengeDisplayItem*> cards;
    std::vector<engine::Image*> dots;

    void show(bool shouldShow, Action onComplete = nullptr) override;
    void refresh();
    void onPageSelected(int index);
    void onBadgeClick();

    void start() override;
    void onDestroy() override;

    static std::unique_ptr<TimedChallengePopup> createPrefab();
    static void registerPrefab();

private:
    void subscribeToEvents(bool subscribe);
    void markDot(int index);

    bool _subscribedToEvents = false;
    engine::ScopedConnection _progressConnection;
    engine::ScopedConnection _pageConnection;
};
