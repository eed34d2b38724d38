/*
 * A button that opens the achievements of the room in play. The constructor connects the click to
 * onClick, which asks the running game for its location and passes that to the popup; without a
 * game or a location it logs a warning and stops.
 */
#include "locations/AchievementNavButton.h"

#include "engine/Log.h"
#include "engine/widgets/Image.h"
#include "keno/KenoGame.h"
#include "locations/AchievementsPopup.h"
#include "util/SoundManager.h"

AchievementNavButton::AchievementNavButton(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void AchievementNavButton::onClick() {
    const KenoGame* table = KenoGame::instance();
    const LocationContext* location = table != nullptr ? table->currentLocation() : nullptr;
    if (location == nullptr) {
        engine::Log::warn("achievements not opened: no room is being played");
        return;
    }
    // Played only after the location check, so a tap that opens nothing makes no click sound.
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::CLICK);
    AchievementsPopup::open(*location);
}

std::unique_ptr<AchievementNavButton> AchievementNavButton::createPrefab() {
    auto button = std::make_unique<AchievementNavButton>();
    button->setSize(kSize, kSize);
    button->addChild<engine::Image>("Icon", "art/keno/achievements_button.svg")->stretchToParent();
    return button;
}
