/*
 * Runs the loading screen as a small state machine. start() enters INIT, handleStateChange() does
 * a state's work, and the answer of outside work comes back through continueFrom(), which calls
 * processNext() to move one state on. Meanwhile update() moves the percentage towards the state's
 * target, drives the scene load in SCENE and lets the new scene activate at 0.99. Leaving takes
 * both hide() and close(), in either order; the object is destroyed once both have been asked for
 * and the fade is over.
 */
#include "app/LoginManager.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>

namespace velmora::system {

LoginManager* LoginManager::_instance = nullptr;

namespace {

float lerp(float from, float to, float t) {
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

LoginManager::Services LoginManager::defaultServices() {
    Services services;
    services.initIdentity = [] {
        UUIDManager* identity = UUIDManager::instance();
        // A missing or failed identity is only logged; the profile restore follows either way.
        if (identity == nullptr) {
            engine::Log::warn("LOADING: no device identity object; the server will not know this player");
            return;
        }
        if (!identity->init()) engine::Log::warn("LOADING: the device identity could not be made");
    };
    services.restoreProfile = [](std::function<void()> onComplete) {
        velmora::data::UserInfo::instance()->restore(std::move(onComplete));
    };
    services.checkVersion = [](std::function<void(wire::VersionCheckAction)> onSuccess,
                               std::function<void()> onError) {
        VelmoraWebServices::instance()->checkVersion(
            [onSuccess](const wire::VersionCheckMessageResponse& reply) { onSuccess(reply.versionAction); },
            [onError](const std::string& code, const std::string& message) {
                Utils::log("LOADING: version check failed: {} {}", code, message);
                onError();
            });
    };
    services.getBroadcast = [](std::function<void(std::optional<wire::Broadcast>)> onComplete) {
        velmora::data::UserInfo::instance()->getBroadcast(std::move(onComplete));
    };
    return services;
}

LoginManager::LoginManager(Services services, std::string name)
    : engine::Object(std::move(name)), _services(std::move(services)) {
    _instance = this;
}

LoginManager::~LoginManager() {
    releaseInstance();
}

void LoginManager::onDestroy() {
    releaseInstance();
}

// Runs from both onDestroy() and the destructor; the comparison keeps a screen that goes away late
// from clearing a newer one's pointer.
void LoginManager::releaseInstance() {
    if (_instance == this) _instance = nullptr;
}

// INIT and FACEBOOK move on within the same call that enters them, so their 0.3 and 0.5 are
// replaced before update() reads them. BROADCAST and SCENE share 0.8, which leaves the last 0.2 to
// the scene load's progress.
float LoginManager::targetPercentage(LoadingState state) {
    switch (state) {
        case LoadingState::INIT: return 0.3f;
        case LoadingState::USER: return 0.4f;
        case LoadingState::FACEBOOK: return 0.5f;
        case LoadingState::VERSION: return 0.7f;
        case LoadingState::BROADCAST: return 0.8f;
        case LoadingState::SCENE: return 0.8f;
    }
    return 0.0f;
}

void LoginManager::awake() {
    // The main scene replaces the loading scene; this screen stays above it until it has faded.
    if (engine::World* w = world()) w->dontDestroyOnLoad(this);
}

void LoginManager::start() {
    // _state starts as USER, not INIT; were it INIT, switchState() would see a repeat and the
    // sequence would not begin.
    switchState(LoadingState::INIT);
}

// --- the sequence ----------------------------------------------------------------------------------

void LoginManager::switchState(LoadingState state) {
    if (state == _state) return;
    engine::Log::debug("LOADING: switching to state {}", toString(state));
    _state = state;
    handleStateChange();
}

void LoginManager::processNext() {
    engine::Log::debug("LOADING: switching from state {}", toString(_state));
    switch (_state) {
        case LoadingState::INIT: switchState(LoadingState::USER); return;
        case LoadingState::USER: switchState(LoadingState::FACEBOOK); return;
        case LoadingState::FACEBOOK: switchState(LoadingState::VERSION); return;
        case LoadingState::VERSION: switchState(LoadingState::BROADCAST); return;
        case LoadingState::BROADCAST: switchState(LoadingState::SCENE); return;
        case LoadingState::SCENE: return;
    }
}

// The answer counts only while its own state is current. If restoreProfile calls back twice, the
// first call takes USER through FACEBOOK to VERSION, and the second no longer finds USER and does
// nothing.
std::function<void()> LoginManager::continueFrom(LoadingState state) {
    return [self = refAs<LoginManager>(), state] {
        LoginManager* login = self.get();
        if (login != nullptr && login->_state == state) login->processNext();
    };
}

void LoginManager::handleStateChange() {
    // The climb starts from the figure now shown, so a state left early causes no jump: leaving
    // USER at 0.25 makes VERSION climb from 0.25 to 0.7.
    _startLoadingPercentage = _currentLoadingPercentage;
    _targetLoadingPercentage = targetPercentage(_state);
    _loadingLerpTimer = 0;

    switch (_state) {
        case LoadingState::INIT:
            // The load object is created here but stepped by update() only in SCENE. Without a
            // world there is none, and the percentage then stays where it was on reaching SCENE.
            if (world() != nullptr) _loadSceneOp = std::make_unique<SceneLoadOperation>(*world(), MAIN_SCENE);
            processNext();
            return;
        case LoadingState::USER: {
            if (_services.initIdentity) _services.initIdentity();
            std::function<void()> next = continueFrom(LoadingState::USER);
            if (_services.restoreProfile) {
                _services.restoreProfile(next);
            } else {
                next();
            }
            return;
        }
        case LoadingState::FACEBOOK: processNext(); return;
        case LoadingState::VERSION: {
            std::function<void()> next = continueFrom(LoadingState::VERSION);
            if (!_services.checkVersion) {
                next();
                return;
            }
            const engine::Ref<LoginManager> self = refAs<LoginManager>();
            // The error callback is next itself, so a failed check goes on with _versionAction
            // unchanged.
            _services.checkVersion(
                [self, next](wire::VersionCheckAction action) {
                    LoginManager* login = self.get();
                    // The state is checked here as well as in next(), because the action is stored
                    // before next() runs and a late answer must not overwrite it.
                    if (login == nullptr || login->_state != LoadingState::VERSION) return;
                    login->_versionAction = action;
                    next();
                },
                next);
            return;
        }
        case LoadingState::BROADCAST: {
            std::function<void()> next = continueFrom(LoadingState::BROADCAST);
            if (!_services.getBroadcast) {
                next();
                return;
            }
            const engine::Ref<LoginManager> self = refAs<LoginManager>();
            _services.getBroadcast([self, next](std::optional<wire::Broadcast> broadcast) {
                LoginManager* login = self.get();
                if (login == nullptr || login->_state != LoadingState::BROADCAST) return;
                login->_broadcast = std::move(broadcast);
                next();
            });
            return;
        }
        case LoadingState::SCENE: return;
    }
}

// --- the frame -------------------------------------------------------------------------------------

void LoginManager::update() {
    const float dt = static_cast<float>(time().deltaTime);
    float next = _currentLoadingPercentage;
    switch (_state) {
        case LoadingState::INIT:
        case LoadingState::USER:
        case LoadingState::FACEBOOK:
            // The climb takes one second: USER from 0 to 0.4 stands at 0.2 after half a second.
            // After that lerp() clamps and the figure waits at the target for the answer.
            _loadingLerpTimer += dt;
            next = lerp(_startLoadingPercentage, _targetLoadingPercentage, _loadingLerpTimer);
            break;
        case LoadingState::VERSION:
        case LoadingState::BROADCAST:
            // The doubled step halves the climb to half a second.
            _loadingLerpTimer += 2 * dt;
            next = lerp(_startLoadingPercentage, _targetLoadingPercentage, _loadingLerpTimer);
            break;
        case LoadingState::SCENE:
            if (_loadSceneOp != nullptr) {
                _loadSceneOp->update();
                // The load reports 0.9 when it waits for activation, which is shown as 100 %.
                _targetLoadingPercentage = std::clamp(
                    _loadSceneOp->progress() / SceneLoadOperation::kLoadedProgress * 0.2f + 0.8f, 0.8f, 1.0f);
                // A progress of 0.45 gives a target of 0.45 / 0.9 * 0.2 + 0.8 = 0.9. Starting from
                // the current figure, each frame closes part of the remaining gap, a sixth at 60
                // frames a second; a frame of 0.1 s or longer goes straight to the target.
                next = lerp(_currentLoadingPercentage, _targetLoadingPercentage, dt * 10);
            }
            break;
    }
    // The figure the player watches never goes back, whatever the frame times.
    _currentLoadingPercentage = std::clamp(std::max(_currentLoadingPercentage, next), 0.0f, 1.0f);

    if (percentageText != nullptr) percentageText->setText(percentageLabel());

    // The eased figure creeps up on 1 in ever smaller steps, so 0.99 is enough: from 0.8 with the
    // load ready, that takes 17 frames at 60 a second. The last test makes the switch happen once.
    if (_currentLoadingPercentage >= kActivationPercentage && _loadSceneOp != nullptr &&
        !_loadSceneOp->allowSceneActivation()) {
        _loadSceneOp->setAllowSceneActivation(true);
    }
}

std::string LoginManager::percentageLabel() const {
    const double shown = std::clamp(static_cast<double>(_currentLoadingPercentage) * 100.0, 0.0, 100.0);
    return Utils::formatAmount(std::llround(shown)) + "%";
}

// --- leaving -----------------------------------------------------------------------------------------

void LoginManager::hide() {
    if (_hiding || !_isShowing) return;
    _hiding = true;
    const engine::Ref<LoginManager> self = refAs<LoginManager>();
    _hideTween = engine::Timer::after(this, kHideDelaySeconds, [self] {
        LoginManager* login = self.get();
        if (login == nullptr) return;
        auto done = [self] {
            if (LoginManager* l = self.get()) l->finishHide();
        };
        // Without a group there is nothing to fade, but finishHide() still comes 0.75 + 0.5 = 1.25
        // s after hide().
        if (login->canvasGroup == nullptr) {
            login->_hideTween = engine::Timer::after(login, kHideFadeSeconds, done);
            return;
        }
        // What is underneath takes taps as soon as it starts to show through.
        login->canvasGroup->setBlocksRaycasts(false);
        login->_hideTween = engine::Tween::alpha(login->canvasGroup, 0, kHideFadeSeconds).setOnComplete(done);
    });
}

void LoginManager::finishHide() {
    _hiding = false;
    _isShowing = false;
    if (canvas != nullptr) canvas->setEnabled(false);
    // Carries out a close() asked for while the screen was showing; _isShowing must already be
    // false, or close() would only set its flag again.
    if (_canClose) close();
}

// Does not start the fade: before the screen is hidden it only leaves a request for finishHide().
void LoginManager::close() {
    _canClose = true;
    if (!_isShowing) destroy();
}

}  // namespace velmora::system
