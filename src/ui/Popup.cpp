#include "ui/Popup.h"

#include "engine/Ease.h"
#include "engine/Log.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "ui/PopupContext.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

namespace velmora::system {

Popup::Popup(std::string name) : engine::Object(std::move(name)) {}

Popup::~Popup() = default;

int Popup::popupId() const {
    return _context != nullptr ? _context->popupId() : PopupContext::NOT_SET;
}

void Popup::show(bool shouldShow, Action onComplete) {
    _showing = shouldShow;
    const engine::EaseType ease =
        shouldShow ? engine::EaseType::EASE_IN_OUT_QUAD : engine::EaseType::EASE_OUT_QUAD;
    if (_mainPanel != nullptr) {
        const engine::Vec3 to = shouldShow ? engine::Vec3{0, 0, 0} : engine::Vec3{90, 90, 0};
        engine::Tween::rotate(_mainPanel, to, kShowSeconds).setEase(ease);
    }
    if (_canvasGroup != nullptr) {
        // A popup closed while it still fades in fades out from where it got to: from full, it
        // flashed up whole for a frame (and had all its art made in that frame).
        if (shouldShow) _canvasGroup->setAlpha(0.0f);
        engine::TweenHandle fade = engine::Tween::alpha(_canvasGroup, shouldShow ? 1.0f : 0.0f, kShowSeconds);
        fade.setEase(ease);
        if (onComplete) fade.setOnComplete(std::move(onComplete));
    } else if (onComplete) {
        // A layout without a root group has nothing to fade; finishing on the same beat keeps a popup
        // whose close waits for this from staying open for good.
        engine::Timer::after(this, kShowSeconds, std::move(onComplete));
    }
}

void Popup::close() {
    if (!_canClose) return;
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::warn("popup '{}' cannot close: there is no popup manager", name());
        return;
    }
    manager->closePopup(this);
}

void Popup::reset() {}

void Popup::activate(bool shouldActivate) {
    _active = shouldActivate;
    if (_context != nullptr && _context->setActiveOnActivate()) {
        setActive(shouldActivate);
    } else {
        if (_canvasGroup != nullptr) {
            _canvasGroup->setInteractable(shouldActivate);
            _canvasGroup->setBlocksRaycasts(shouldActivate);
        }
        for (engine::Canvas* canvas : _canvases) {
            if (canvas != nullptr) canvas->setEnabled(shouldActivate);
        }
    }
    if (!shouldActivate) {
        // Popups finishing an animated close still need to know it was forced; after that the flag
        // must not leak into the next, ordinary close.
        Utils::leanSetTimeout(
            kForceCloseClearSeconds, [this] { _isForceClosing = false; }, this);
    }
}

void Popup::showAllGroups(bool shouldShow, float timeEach, Action onComplete) {
    if (_groups.empty()) {
        if (onComplete) onComplete();
        return;
    }
    const float delay =
        _context != nullptr ? _context->groupDelaySeconds() : PopupContext::kDefaultGroupDelaySeconds;
    for (std::size_t i = 0; i < _groups.size(); ++i) {
        engine::CanvasGroup* group = _groups[i];
        Action done = i + 1 == _groups.size() ? onComplete : nullptr;
        const float after = delay * static_cast<float>(i);
        if (after <= 0) {
            showGroup(group, shouldShow, timeEach, std::move(done));
        } else {
            Utils::leanSetTimeout(
                after,
                [this, group, shouldShow, timeEach, done] { showGroup(group, shouldShow, timeEach, done); },
                this);
        }
    }
}

void Popup::showGroup(engine::CanvasGroup* group, bool shouldShow, float time, Action onComplete) {
    if (group == nullptr) {
        if (onComplete) onComplete();
        return;
    }
    if (shouldShow) group->setActive(true);
    engine::Tween::alpha(group, shouldShow ? 1.0f : 0.0f, time)
        .setOnComplete([group, shouldShow, onComplete = std::move(onComplete)] {
            if (!shouldShow) group->setActive(false);
            if (onComplete) onComplete();
        });
}

}  // namespace velmora::system
