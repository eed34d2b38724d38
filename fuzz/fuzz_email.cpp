// The e-mail test runs on whatever a player types; it must stay fast and never crash.
#include "util/Utils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Utils::IsValidEmail(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
