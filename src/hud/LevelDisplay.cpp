/*
 * Shows the player's level and experience and follows the user's update and level-up events. Both
 * events pass through refresh() to setLevelDisplay(), which writes the text and moves two values
 * of one bar image, a material parameter and the fill amount. Starting and re-enabling set the bar
 * at once, while events animate it.
 */
#include "hud/LevelDisplay.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/Notif.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>

using velmora::data::UserInfo;

LevelDisplay::LevelDisplay(std::string name) : engine::Button(std::move(name)) {}

void LevelDisplay::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void LevelDisplay::start() {
    subscribeToEvents(true);
    refresh(true);
}

void LevelDisplay::onEnable() {
    // Before start() has run, the first refresh is left to it.
    if (hasStarted()) refresh(true);
}

void LevelDisplay::onDestroy() {
    subscribeToEvents(false);
}

void LevelDisplay::subscribeToEvents(bool subscribe) {
    // A repeated call with the same value changes nothing, so the connections are made once.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        UserInfo* user = UserInfo::instance();
        _userInfoUpdated = engine::ScopedConnection(user->UserInfoUpdatedEvent, [this] { refresh(false); });
        _levelUp = engine::ScopedConnection(user->LevelUpEvent, [this](int) { refresh(false); });
    } else {
        _userInfoUpdated.disconnect();
        _levelUp.disconnect();
    }
}

void LevelDisplay::refresh(bool instant) {
    const UserInfo* user = UserInfo::instance();
    setLevelDisplay(user->Level(), user->experiencePercentage(), instant);
}

float LevelDisplay::fillParameterFor(float experience) {
    // A hand-edited profile can hold experience beyond the level or below zero.
    const float xp = std::isfinite(experience) ? std::clamp(experience, 0.0f, 1.0f) : 0.0f;
    // Maps 0…1 onto START_FILL_AMOUNT…1. If the start were 0.2, half the experience would give 0.2
    // + 0.5 * 0.8 = 0.6.
    return START_FILL_AMOUNT + xp * (1.0f - START_FILL_AMOUNT);
}

void LevelDisplay::setLevelDisplay(int level, float experience, bool instant) {
    // Written before the early return below, so a new level shows even when the experience is
    // unchanged.
    if (levelText != nullptr) levelText->setText("<size=40>LEVEL:</size> " + Utils::formatAmount(level));
    if (experience == _lastXpPercent) return;
    _lastXpPercent = experience;
    if (fillImage == nullptr) return;

    const float parameter = fillParameterFor(experience);
    // Both animations stop before either path; one left running would overwrite an instant change.
    _parameterTween.cancel();
    _fillTween.cancel();
    if (instant) {
        fillImage->setMaterialFloat(FILL_PARAMETER, parameter);
        fillImage->setFillAmount(experience);
        return;
    }
    engine::Image* bar = fillImage;
    // Starts from the value the bar holds now, not from the previous target, so an interrupted
    // animation carries on without a jump.
    _parameterTween = engine::Tween::value(bar, bar->materialFloat(FILL_PARAMETER, START_FILL_AMOUNT),
                                           parameter, kFillSeconds);
    _parameterTween.setOnUpdate([bar](float value) { bar->setMaterialFloat(FILL_PARAMETER, value); });
    _fillTween = engine::Tween::value(bar, bar->fillAmount(), std::isfinite(experience) ? experience : 0.0f,
                                      kFillSeconds);
    _fillTween.setOnUpdate([bar](float value) { bar->setFillAmount(value); });
}

void LevelDisplay::onClick() {
    if (notif != nullptr) notif->show(true);
}
