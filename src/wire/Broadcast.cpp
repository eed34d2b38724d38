/*
 * Packs a gift into a broadcast as JSON text; one nonzero amount, even a negative one, is enough.
 */
#include "wire/Broadcast.h"

#include <utility>

namespace wire {

Broadcast Broadcast::withGift(std::string message, int coins, int powerups) {
    Broadcast broadcast;
    broadcast.msg = std::move(message);
    if (coins != 0 || powerups != 0) broadcast.attached = BroadcastAttachment{coins, powerups}.toJsonText();
    return broadcast;
}

}  // namespace wire
