/*
 * Connects the push service to the player's profile. tryInit checks the service's dependencies,
 * has them fixed if needed, and then registerHandlers subscribes to tokens and messages and starts
 * the service from the last applied number. Each new message is credited through UserInfo,
 * acknowledged, logged and, when it carried a gift, shown in a delayed popup. The profile's last
 * number is what tells a repeated message from a new one.
 */
#include "online/MessageManager.h"

#include "app/MainGame.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "online/MessageManagerNotifPopup.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsAndroid.h"
#include "store/AnalyticsEvents.h"
#include "util/EventsLog.h"
#include "util/Utils.h"

#include <algorithm>
#include <charconv>

using velmora::data::UserInfo;

MessageManager* MessageManager::_instance = nullptr;

MessageManager::MessageManager(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
}

MessageManager::~MessageManager() {
    releaseInstance();
}

void MessageManager::onDestroy() {
    // The handlers capture a bare this, so both connections are let go before the object is.
    _tokenConnection = engine::ScopedConnection();
    _messageConnection = engine::ScopedConnection();
    releaseInstance();
}

void MessageManager::releaseInstance() {
    if (_instance == this) _instance = nullptr;
}

void MessageManager::tryInit() {
    if (_initialized) return;
    // Set before anything can fail: a missing service or a failed fix is not tried again by later
    // calls.
    _initialized = true;
    engine::PushService* push = engine::PushService::instance();
    if (push == nullptr) {
        Utils::log("push messages unavailable in this run (no push service)");
        return;
    }
    _dependencyStatus = push->checkDependencies();
    if (_dependencyStatus == DependencyStatus::AVAILABLE) {
        registerHandlers(*push);
        return;
    }
    // The fix may finish after this manager is gone or the service was replaced, so the callback
    // checks both before using the raw push pointer.
    engine::Ref<MessageManager> self = refAs<MessageManager>();
    push->fixDependencies([self, push] {
        MessageManager* manager = self.get();
        if (manager == nullptr || engine::PushService::instance() != push) return;
        manager->_dependencyStatus = push->checkDependencies();
        if (manager->_dependencyStatus == DependencyStatus::AVAILABLE) {
            manager->registerHandlers(*push);
        } else {
            engine::Log::error("push messages unavailable: dependency status {}", engine::toString(manager->_dependencyStatus));
        }
    });
}

void MessageManager::registerHandlers(engine::PushService& push) {
    // Both subscriptions come before start, so nothing the service delivers while starting is
    // missed.
    _tokenConnection =
        engine::ScopedConnection(push.TokenReceivedEvent, [this](const std::string& token) { OnTokenReceived(token); });
    _messageConnection = engine::ScopedConnection(
        push.MessageReceivedEvent, [this](const engine::PushService::Message& message) { OnMessageReceived(message); });
    // Numbers up to the last one applied on this account are not fetched again.
    push.start(UserInfo::instance()->lastPushSeq());
}

void MessageManager::OnTokenReceived(const std::string& token) {
    Utils::log("push token received");
    AnalyticsAndroid::setUninstallToken(token);
    if (velmora::system::MainGame* game = velmora::system::MainGame::instance()) {
        game->pushNotificationsContext().token = token;
        game->savePushNotificationSettings();
    }
    VelmoraWebServices::instance()->sendAccountUpdateMessage(
        [] { Utils::log("push token sent to the server"); }, [](const std::string&, const std::string&) {}, true);
}

long long MessageManager::parseAmount(const std::string& text) {
    long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus but no plus, so a plus is skipped by hand. "+250" gives 250 and
    // "-3" gives -3; "12x" gives 0 because parsing stops before the end, as do a lone "+" and a
    // number too large for long long.
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return 0;
    return value;
}

void MessageManager::OnMessageReceived(const engine::PushService::Message& message) {
    UserInfo* user = UserInfo::instance();
    engine::PushService* push = engine::PushService::instance();
    if (message.seq <= user->lastPushSeq()) {
        // Applied before (its acknowledgement was lost): only tell the relay again.
        if (push != nullptr) push->acknowledge(message.seq);
        return;
    }
    AnalyticsEvents::notificationReceived();
    auto read = [&](const char* key) {
        const auto it = message.data.find(key);
        return it == message.data.end() ? std::string() : it->second;
    };
    const std::string text = read("message");
    const long long coins = parseAmount(read("coins"));
    const long long powerups = parseAmount(read("powerups"));
    long long coinChange = 0, powerupChange = 0;
    // Must precede the acknowledgement: when the profile cannot take the gift yet, the relay is
    // not told that it landed.
    if (!user->applyPushGift(message.seq, coins, powerups, &coinChange, &powerupChange)) {
        Utils::log("push message {} not applied: the profile's counters are not read yet", message.seq);
        return;
    }
    if (push != nullptr) push->acknowledge(message.seq);
    Utils::log("push message {} applied: coins {:+}, powerups {:+}", message.seq, coinChange, powerupChange);
    // What actually moved the balance (after the limits), so a journal reader can add it up.
    EventsLog::write("push_applied", engine::Json{{"seq", message.seq}, {"coins", coinChange}, {"powerups", powerupChange}});
    if (coinChange != 0 || powerupChange != 0) EventsLog::credit("push", coinChange, powerupChange);
    // Judged by the amounts sent, not by what moved: 500 coins wholly cut by the limits still open
    // the popup, with its text and no amounts.
    if (coins <= 0 && powerups <= 0) return;
    const int shownCoins = static_cast<int>(std::max(0LL, coinChange));
    const int shownPowerups = static_cast<int>(std::max(0LL, powerupChange));
    // Text and amounts are captured by value, since the message reference need not outlive this
    // call.
    engine::Timer::after(this, kPopupDelaySeconds, [text, shownCoins, shownPowerups] {
        MessageManagerNotifPopup::open(text, shownCoins, shownPowerups);
    });
}
