#pragma once

namespace wire {

// Whether the content configuration of the version check is current; sent as its int value.
enum class JsonVersionCheckAction : int {
    UP_TO_DATE = 0,
    UPDATE_NEEDED = 1,
    NONE = 2,
};

// "UP_TO_DATE"...; "UNKNOWN" for a value outside the enumeration.
const char* toString(JsonVersionCheckAction action);

}  // namespace wire
