#pragma once

#include "ui/AnimatedPopup.h"

#include <memory>
#include <string>

namespace velmora::system {

// Tells the player a new version is out: a plain recommendation, a rewarded one (the coins come after
// updating) or a required one. Closing it starts a three-day snooze.
class UpdatePromptPopup : public AnimatedPopup {
public:
    enum class UpdateType : int { PROMPT = 0, REWARDED = 1, FORCE = 2 };
    static constexpr const char* kPrefabPath = "Prefabs/Popups/UpdatePromptPopup";
    static constexpr const char* SNOOZE_DATE_KEY = "update_snooze_date";

    explicit UpdatePromptPopup(std::string name = "UpdatePromptPopup");

    engine::Object* _promptContainer = nullptr;
    engine::Object* _rewardedContainer = nullptr;
    engine::Object* _forceContainer = nullptr;

    static void open(UpdateType updateType, Action onClose);

    UpdateType updateType() const { return _updateType; }
    void onUpdateClick();
    // Records the snooze, then hides; the close action runs once the popup has gone.
    void close() override;

    static std::unique_ptr<UpdatePromptPopup> createPrefab();
    static void registerPrefab();

protected:
    void closed() override;

private:
    void init(UpdateType updateType, Action onClose);

    UpdateType _updateType = UpdateType::PROMPT;
    Action _onClose;
};

}  // namespace velmora::system
