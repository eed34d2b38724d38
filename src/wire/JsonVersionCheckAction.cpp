/*
 * Gives the name of a version-check action as constant text.
 */
#include "wire/JsonVersionCheckAction.h"

namespace wire {

const char* toString(JsonVersionCheckAction action) {
    switch (action) {
        case JsonVersionCheckAction::UP_TO_DATE: return "UP_TO_DATE";
        case JsonVersionCheckAction::UPDATE_NEEDED: return "UPDATE_NEEDED";
        case JsonVersionCheckAction::NONE: return "NONE";
    }
    // Reached by a value such as 3 cast from an integer.
    return "UNKNOWN";
}

}  // namespace wire
