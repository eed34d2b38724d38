#pragma once

#include "app/LoadingState.h"
#include "app/SceneLoadOperation.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "wire/Broadcast.h"
#include "wire/VersionCheckAction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Canvas;
class CanvasGroup;
class Label;
}  // namespace engine

namespace velmora::system {

// The loading screen: it walks the loading states once per run (main scene load started, device
// identity and profile restore, version check, login broadcast, then the main scene), while the
// percentage climbs smoothly and never goes back. It survives the scene change, hidden, so the
// post-login sequence can read the version action and the broadcast it collected.
class LoginManager : public engine::Object {
public:
    static constexpr const char* MAIN_SCENE = "MainScene";
    // Above every screen of the main scene, which is built underneath it before it fades.
    static constexpr int kSortingOrder = 1000;
    static constexpr float kHideDelaySeconds = 0.75f;
    static constexpr float kHideFadeSeconds = 0.5f;
    // The percentage at which the main scene may take over.
    static constexpr float kActivationPercentage = 0.99f;

    // The outside work the states wait for. The defaults are the game's own; tests put fakes here.
    struct Services {
        std::function<void()> initIdentity;
        std::function<void(std::function<void()> onComplete)> restoreProfile;
        std::function<void(std::function<void(wire::VersionCheckAction)> onSuccess,
                           std::function<void()> onError)>
            checkVersion;
        // Passes the pending broadcast, or nothing on error or when the server has none.
        std::function<void(std::function<void(std::optional<wire::Broadcast>)> onComplete)> getBroadcast;
    };
    static Services defaultServices();

    explicit LoginManager(Services services = defaultServices(), std::string name = "LoginManager");
    ~LoginManager() override;

    static LoginManager* instance() { return _instance; }

    // The state's target percentage (SCENE: its lowest, the rest comes from the scene load).
    static float targetPercentage(LoadingState state);

    // --- layout references (set by the prefab builder; non-owning) --------------------------
    engine::Canvas* canvas = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Label* percentageText = nullptr;

    // --- what the post-login sequence reads ---------------------------------------------------
    // UP_TO_DATE unless the version check answered.
    wire::VersionCheckAction versionAction() const { return _versionAction; }
    const std::optional<wire::Broadcast>& broadcast() const { return _broadcast; }

    // --- the sequence -----------------------------------------------------------------------
    LoadingState state() const { return _state; }
    // Each state is entered once, in order; a second switch to the current one does nothing.
    void switchState(LoadingState state);
    // On to the next state; nothing from SCENE.
    void processNext();
    void handleStateChange();

    float currentLoadingPercentage() const { return _currentLoadingPercentage; }
    float startLoadingPercentage() const { return _startLoadingPercentage; }
    float targetLoadingPercentage() const { return _targetLoadingPercentage; }
    // "80%".
    std::string percentageLabel() const;
    // Null before INIT.
    SceneLoadOperation* loadSceneOperation() const { return _loadSceneOp.get(); }

    // Fades the screen out after a short delay and then switches its canvas off.
    void hide();
    // Destroys the screen once it is hidden (at once if it already is).
    void close();
    bool isShowing() const { return _isShowing; }
    // hide() has been asked for and the fade has not finished.
    bool isHiding() const { return _hiding; }
    bool canClose() const { return _canClose; }

    // Builds the loading screen: its canvas, background, title and percentage.
    static std::unique_ptr<LoginManager> createPrefab(Services services = defaultServices());

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // Continuations of the outside work check this, so a late or repeated answer cannot skip a state.
    std::function<void()> continueFrom(LoadingState state);
    void finishHide();
    void releaseInstance();

    Services _services;
    wire::VersionCheckAction _versionAction = wire::VersionCheckAction::UP_TO_DATE;
    std::optional<wire::Broadcast> _broadcast;
    LoadingState _state = LoadingState::USER;
    std::unique_ptr<SceneLoadOperation> _loadSceneOp;
    float _currentLoadingPercentage = 0;
    float _startLoadingPercentage = 0;
    float _targetLoadingPercentage = 0;
    float _loadingLerpTimer = 0;
    bool _canClose = false;
    bool _isShowing = true;
    bool _hiding = false;
    engine::TweenHandle _hideTween;

    static LoginManager* _instance;
};

}  // namespace velmora::system
