// Outside JSON (server replies, stored documents, content files) read into a record never crashes and
// never throws, whatever the bytes.
#include "engine/Json.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
struct Inner {
    int _count = 0;
    std::vector<float> _weights;
    JSON_FIELDS(_count, _weights)
};
struct Record {
    int _coins = 100;
    long long _nextCollect = 0;
    double _ratio = 1;
    bool _optIn = false;
    std::string _name;
    std::vector<int> _picks;
    std::map<std::string, int> _stats;
    std::optional<std::string> _loyalty;
    Inner _inner;
    JSON_FIELDS(_coins, _nextCollect, _ratio, _optIn, _name, _picks, _stats, _loyalty, _inner)
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Record record;
    std::string error;
    engine::fromJsonText(text, record, &error);
    // What was read must write out again.
    const std::string out = engine::toJsonText(record);
    Record again;
    engine::fromJsonText(out, again, &error);
    return 0;
}
