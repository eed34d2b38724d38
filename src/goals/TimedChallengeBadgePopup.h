#pragma once

#include "ui/Popup.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
class ScrollView;
}  // namespace engine

class TimedChallengeBadgeDisplayItem;

// The badge collection: the current challenges' complete or active records, then the badge history.
class TimedChallengeBadgePopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/TimedChallengeBadgePopup";
    static constexpr float kPanelWidth = 1800;
    static constexpr float kPanelHeight = 1100;

    explicit TimedChallengeBadgePopup(std::string name = "TimedChallengeBadgePopup");

    // `fromTimedChallengePopup`: closing goes back to the challenges screen.
    static void open(bool fromTimedChallengePopup);

    engine::Label* emptyText = nullptr;
    engine::Object* closeButton = nullptr;
    engine::ScrollView* scrollRect = nullptr;
    engine::Object* grid = nullptr;
    std::vector<TimedChallengeBadgeDisplayItem*> items;

    void refresh();
    void close() override;
    bool openedFromChallenges() const { return _fromTimedChallengePopup; }

    static std::unique_ptr<TimedChallengeBadgePopup> createPrefab();
    static void registerPrefab();

private:
    bool _fromTimedChallengePopup = false;
};
