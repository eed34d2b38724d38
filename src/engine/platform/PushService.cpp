/*
 * Keeps a plain pointer to the installed push service and turns dependency statuses into text.
 */
#include "engine/platform/PushService.h"

namespace engine {

namespace {
PushService* gInstance = nullptr;
}

PushService* PushService::instance() {
    return gInstance;
}

void PushService::setInstance(PushService* service) {
    gInstance = service;
}

const char* toString(PushService::DependencyStatus status) {
    switch (status) {
        case PushService::DependencyStatus::AVAILABLE: return "AVAILABLE";
        case PushService::DependencyStatus::UNAVAILABLE_DISABLED: return "UNAVAILABLE_DISABLED";
        case PushService::DependencyStatus::UNAVAILABLE_MISSING: return "UNAVAILABLE_MISSING";
        case PushService::DependencyStatus::UNAVAILABLE_UPDATING: return "UNAVAILABLE_UPDATING";
        case PushService::DependencyStatus::UNAVAILABLE_OTHER: return "UNAVAILABLE_OTHER";
    }
    // Reached only by a value outside the enumerators, such as one cast from an int. The switch
    // has no default, so compilers can warn about an unhandled status.
    return "UNKNOWN";
}

}  // namespace engine
