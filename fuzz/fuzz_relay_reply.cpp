// The push relay's replies as the game reads them: message lists and tokens. Whatever arrives, the
// reader either refuses it or gives messages with a positive number and text values only.
#include "engine/platform/RelayPushService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (auto messages = engine::RelayPushService::parseMessages(body)) {
        for (const auto& message : *messages) {
            if (message.seq <= 0) std::abort();
        }
    }
    if (auto token = engine::RelayPushService::parseToken(body)) {
        if (token->empty()) std::abort();
    }
    return 0;
}
