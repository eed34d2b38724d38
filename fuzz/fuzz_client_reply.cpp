// Whatever a server (or something pretending to be one) answers, the game reads it into its reply
// records without crashing or throwing, and what it read writes out and reads back the same.
#include "wire/BroadcastMessageResponse.h"
#include "wire/Json.h"
#include "wire/MessageResponse.h"
#include "wire/PlayerMessageResponse.h"
#include "wire/TimedChallengeMessageResponse.h"
#include "wire/VersionCheckMessageResponse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

template <class Reply>
void readReply(std::string_view text) {
    Reply reply;
    std::string problem;
    wire::fromJsonText(text, reply, &problem);
    const std::string written = wire::toJsonText(reply);
    Reply again;
    if (!wire::fromJsonText(written, again, &problem)) std::abort();
    if (wire::toJsonText(again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    readReply<wire::MessageResponse>(text);
    readReply<wire::PlayerMessageResponse>(text);
    readReply<wire::VersionCheckMessageResponse>(text);
    readReply<wire::TimedChallengeMessageResponse>(text);

    wire::BroadcastMessageResponse broadcast;
    wire::fromJsonText(text, broadcast);
    // The gift rides as JSON text inside the reply: a second reader of outside input.
    if (broadcast.broadcast) broadcast.broadcast->Attached();
    readReply<wire::BroadcastMessageResponse>(text);
    return 0;
}
