/*
 * Holds the test hooks that run around the game rather than as screens. seedProfile and
 * printDeviceId run after main has installed the preference store and before the sandboxes and the
 * world exist, so they can use nothing later than the store. EventsWatcher works during the run:
 * it subscribes to manager events and, after each frame, compares the loading state and the
 * balance with what it last saw. Its lines go to EventsLog, which main opens before creating the
 * watcher and closes after destroying it.
 */
#include "TestHooks.h"

#include "KenoOptions.h"

#include "app/LoginManager.h"
#include "app/LoadingState.h"
#include "app/PostLoginManager.h"
#include "engine/Json.h"
#include "online/UUIDManager.h"
#include "profile/UserInfo.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"
#include "util/EventsLog.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace TestHooks {

std::optional<int> seedProfile(engine::Preferences& prefs, const std::string& file) {
    // An existing profile is refused before the file is even read, so a seed cannot overwrite a
    // player's progress.
    if (prefs.hasKey(velmora::data::UserInfo::kUserInfoKey)) {
        std::fprintf(stderr, "keno: --profile: the data directory already holds a profile; not replaced\n");
        return EXIT_USAGE;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const std::optional<engine::Json> document = engine::parseJson(text.str(), &error);
    // An unreadable file fails on the stream state; an empty one opens well enough but does not
    // parse, and ends here too.
    if (!in || !document || !document->is_object()) {
        std::fprintf(stderr, "keno: --profile %s: not a JSON object%s%s\n", file.c_str(), error.empty() ? "" : ": ",
                     error.c_str());
        return EXIT_USAGE;
    }
    // The parsed document is written out again, so the stored text may differ from the file in
    // layout. main passes the underlying store, not the save journal, so seeding adds no line to
    // the save log.
    prefs.setString(velmora::data::UserInfo::kUserInfoKey, engine::dumpJson(*document));
    prefs.save();
    return std::nullopt;
}

int printDeviceId() {
    UUIDManager manager;
    if (!manager.init() || UUIDManager::device().empty()) {
        std::fprintf(stderr, "keno: no device identity could be made\n");
        return EXIT_FAILURE_RUNTIME;
    }
    // Saved before printing, because main returns straight after this and nothing later would do
    // it.
    if (engine::Preferences* prefs = engine::Preferences::instance()) prefs->save();
    std::printf("%s\n", UUIDManager::device().c_str());
    return EXIT_OK;
}

struct EventsWatcher::State {
    velmora::system::PopupManager* popups = nullptr;
    int openedId = 0;
    int closedId = 0;
    velmora::system::PostLoginManager* postLogin = nullptr;
    int postLoginId = 0;
    int loadingState = -1;
    bool haveBalance = false;
    int coins = 0;
    int powerups = 0;

    // The remembered pointers are compared with the current instances before use, since a manager
    // may have been destroyed with its scene; its events went with it and there is nothing to
    // remove.
    void detach() {
        if (popups != nullptr && velmora::system::PopupManager::instance() == popups) {
            popups->PopupOpenedEvent.remove(openedId);
            popups->PopupClosedEvent.remove(closedId);
        }
        popups = nullptr;
        if (postLogin != nullptr && velmora::system::PostLoginManager::instance() == postLogin)
            postLogin->StateChangedEvent.remove(postLoginId);
        postLogin = nullptr;
    }
};

EventsWatcher::EventsWatcher() : _state(std::make_unique<State>()) {}

EventsWatcher::~EventsWatcher() {
    _state->detach();
}

void EventsWatcher::afterFrame() {
    using velmora::system::PopupManager;
    using velmora::system::PostLoginManager;
    State& s = *_state;
    // Subscribes once per manager: the handlers are added again only when the instance changes.
    // They capture nothing, so they hold no reference to this watcher.
    if (PopupManager* popups = PopupManager::instance(); popups != s.popups) {
        s.popups = popups;
        if (popups != nullptr) {
            s.openedId = popups->PopupOpenedEvent.add([](int id) {
                EventsLog::write("popup_opened", engine::Json{{"id", velmora::system::popupIdName(id)}});
            });
            s.closedId = popups->PopupClosedEvent.add([](int id) {
                EventsLog::write("popup_closed", engine::Json{{"id", velmora::system::popupIdName(id)}});
            });
        }
    }
    if (PostLoginManager* chain = PostLoginManager::instance(); chain != s.postLogin) {
        s.postLogin = chain;
        s.postLoginId = chain->StateChangedEvent.add([](PostLoginManager::State state) {
            EventsLog::write("post_login", engine::Json{{"state", velmora::system::toString(state)}});
        });
    }
    if (velmora::system::LoginManager* login = velmora::system::LoginManager::instance()) {
        const int state = static_cast<int>(login->state());
        // The state is polled, so one that comes and goes within a single frame is not written.
        if (state != s.loadingState) {
            s.loadingState = state;
            EventsLog::write("loading", engine::Json{{"state", velmora::system::toString(login->state())}});
        }
    }
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    // The first look only records the balance. Later, going from 1000 to 1250 coins writes a delta
    // of 250, and several changes within one frame become one line with their sum. A change in
    // powerups alone also writes a line, with a coin delta of 0. The coins are widened before
    // subtracting so the difference cannot overflow an int.
    if (!s.haveBalance || user->Coins() != s.coins || user->Powerups() != s.powerups) {
        if (s.haveBalance) {
            EventsLog::write("coins", engine::Json{{"coins", user->Coins()},
                                                   {"delta", static_cast<long long>(user->Coins()) - s.coins},
                                                   {"powerups", user->Powerups()},
                                                   {"powerupsDelta", user->Powerups() - s.powerups}});
        }
        s.haveBalance = true;
        s.coins = user->Coins();
        s.powerups = user->Powerups();
    }
}

}  // namespace TestHooks
