/*
 * Shows whether a tab's filter is the current one through its background colour, and asks the
 * popup to refill when tapped.
 */
#include "goals/DailyGoalTab.h"

#include "engine/Ease.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "util/SoundManager.h"

DailyGoalTab::DailyGoalTab(std::string name) : engine::Object(std::move(name)) {}

void DailyGoalTab::onFilterChanged(DailyGoalsPopup::FilterType filter) {
    _selected = filter == filterType;
    if (background == nullptr) return;
    const engine::Color to = _selected ? kSelected : kUnselected;
    if (!_coloured) {
        // A colour easing in under the opening fade would only be rasterised anew every frame.
        _coloured = true;
        background->setColor(to);
        return;
    }
    engine::Tween::color(background, to, 0.35).setEase(engine::EaseType::EASE_OUT_QUAD);
}

void DailyGoalTab::onClick() {
    if (_selected || popup == nullptr) return;
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
    // The selection is not set here: init() reports the new filter back through onFilterChanged()
    // for the tabs in the popup's list.
    popup->init(filterType);
}
