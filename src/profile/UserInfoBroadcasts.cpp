#include "profile/UserInfo.h"

#include "online/BroadcastPopup.h"
#include "online/VelmoraWebServices.h"
#include "wire/Broadcast.h"

#include <utility>

namespace velmora::data {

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
    VelmoraWebServices::instance()->checkBroadcasts(
        [onComplete](const std::string&, const std::string&, const std::string&,
                     const std::optional<wire::Broadcast>& broadcast) {
            if (!broadcast) {
                // Whoever waits on the check (the notification queue) goes on.
                if (onComplete) onComplete();
                return;
            }
            // Saved once the gift is in the profile: a popup that has to load first fills a frame later,
            // and the server has already handed this broadcast out.
            BroadcastPopup::open(*broadcast, onComplete, [] { UserInfo::instance()->save(true); });
        },
        [onComplete](const std::string&, const std::string&) {
            if (onComplete) onComplete();
        });
}

}  // namespace velmora::data
