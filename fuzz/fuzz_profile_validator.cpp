// The server's check of a profile document never crashes or throws, whatever the text, and a document
// it accepted is accepted again once written out: what the server stores and hands back to a device is
// what the device may send again.
#include "wire/Json.h"
#include "wire/ProfileDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool accepted = wire::validateProfileDocumentText(text, error);
    if (!accepted && error.empty()) std::abort();

    std::optional<wire::Json> document = wire::parseJson(text);
    if (!document) {
        if (accepted) std::abort();
        return 0;
    }
    if (!wire::validateProfileDocument(*document, error)) return 0;
    std::string again;
    if (!wire::validateProfileDocumentText(wire::dumpJson(*document), again)) std::abort();
    return 0;
}
