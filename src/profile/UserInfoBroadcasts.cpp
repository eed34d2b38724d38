#include "profile/UserInfo.h"

#include "engine/Json.h"
#include "online/BroadcastPopup.h"
#include "online/VelmoraWebServices.h"
#include "wire/Broadcast.h"

#include <utility>
#include <vector>

namespace velmora::data {

namespace {

// The server stops offering a gift once a save names it; ids older than these are long acknowledged.
constexpr std::size_t kClaimedBroadcastsKept = 64;

std::vector<long long> claimedIds(const std::string& text) {
    std::vector<long long> ids;
    std::optional<engine::Json> parsed = engine::parseJson(text);
    if (!parsed || !parsed->is_array()) return ids;
    for (const engine::Json& id : *parsed) {
        if (id.is_number_integer()) ids.push_back(id.get<long long>());
    }
    return ids;
}

}  // namespace

bool UserInfo::hasClaimedBroadcast(long long id) const {
    for (long long claimed : claimedIds(_claimedBroadcasts)) {
        if (claimed == id) return true;
    }
    return false;
}

void UserInfo::noteClaimedBroadcast(long long id) {
    std::vector<long long> ids = claimedIds(_claimedBroadcasts);
    ids.push_back(id);
    if (ids.size() > kClaimedBroadcastsKept) ids.erase(ids.begin(), ids.end() - kClaimedBroadcastsKept);
    _claimedBroadcasts = engine::dumpJson(engine::Json(ids));
}

void UserInfo::getBroadcast(std::function<void(std::optional<wire::Broadcast>)> onComplete) {
    VelmoraWebServices::instance()->checkBroadcasts(
        [onComplete](const std::string&, const std::string&, const std::string&,
                     const std::optional<wire::Broadcast>& broadcast) {
            if (onComplete) onComplete(broadcast);
        },
        [onComplete](const std::string&, const std::string&) {
            if (onComplete) onComplete(std::nullopt);
        });
}

void UserInfo::checkBroadcasts(std::function<void()> onComplete) {
    if (onComplete) _broadcastCheckWaiters.push_back(std::move(onComplete));
    // The way back to the lobby asks twice (the home button and the notification queue); a second
    // request would bring a second popup while the first one loads.
    if (_broadcastCheckInFlight) return;
    _broadcastCheckInFlight = true;
    UserInfo* self = this;
    auto finished = [self] {
        if (UserInfo::instance() == self) self->finishBroadcastCheck();
    };
    VelmoraWebServices::instance()->checkBroadcasts(
        [finished](const std::string&, const std::string&, const std::string&,
                   const std::optional<wire::Broadcast>& broadcast) {
            if (!broadcast) {
                // Whoever waits on the check (the notification queue) goes on.
                finished();
                return;
            }
            // Saved once the gift is in the profile: a popup that has to load first fills a frame later,
            // and the server offers this broadcast again until a save names it.
            BroadcastPopup::open(*broadcast, finished, [] { UserInfo::instance()->save(true); });
        },
        [finished](const std::string&, const std::string&) { finished(); });
}

void UserInfo::finishBroadcastCheck() {
    _broadcastCheckInFlight = false;
    std::vector<std::function<void()>> waiting = std::move(_broadcastCheckWaiters);
    _broadcastCheckWaiters.clear();
    for (const std::function<void()>& onComplete : waiting) onComplete();
}

}  // namespace velmora::data
