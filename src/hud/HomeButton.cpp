#include "hud/HomeButton.h"

#include "app/MainGame.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"
#include "store/AdManager.h"

using velmora::data::UserInfo;
using velmora::system::GameState;
using velmora::system::MainGame;

HomeButton::HomeButton(std::string name) : engine::Button(std::move(name)) {}

void HomeButton::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
    // Settled before the first frame is drawn, so the bar never flashes a home button in the lobby.
    // Hidden here, the button gets no start(); the subscription cannot wait for it.
    subscribeToEvents(true);
    refreshVisibility();
}

void HomeButton::start() {
    subscribeToEvents(true);
    refreshVisibility();
}

void HomeButton::onDestroy() {
    subscribeToEvents(false);
}

void HomeButton::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    if (!subscribe) {
        _subscribedToEvents = false;
        _stateChanged.disconnect();
        return;
    }
    MainGame* game = MainGame::instance();
    if (game == nullptr) return;
    _subscribedToEvents = true;
    _stateChanged = engine::ScopedConnection(game->StateChangedEvent,
                                             [this](GameState, GameState) { refreshVisibility(); });
}

void HomeButton::refreshVisibility() {
    const MainGame* game = MainGame::instance();
    setActive(game != nullptr && game->state() == GameState::IN_GAME);
}

void HomeButton::onClick() {
    MainGame* game = MainGame::instance();
    if (game == nullptr) return;
    if (const KenoGame* table = KenoGame::instance()) {
        // Leaving now would drop the round's drawing or the bonus game it has already won; the won
        // flag clears when the bonus game opens, and the game itself runs in CHECK_MINI_GAME.
        if (table->state() == KenoGameState::PLAYING || table->wonMiniGame() ||
            table->state() == KenoGameState::CHECK_MINI_GAME) {
            return;
        }
    }
    game->switchState(GameState::MAIN_LOBBY);

    UserInfo* user = UserInfo::instance();
    user->checkBroadcasts();
    user->setHomeCount(user->homeCount() + 1);
    if (user->homeCount() % kPressesPerInterstitial == 0 && user->Level() > kInterstitialAboveLevel &&
        !user->isPurchaser()) {
        if (AdManager* ads = AdManager::instance()) ads->requestInterstitial(true);
    }
}
