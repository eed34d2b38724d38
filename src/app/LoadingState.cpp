/*
 * Gives each loading step's name, which the loading sequence writes to its log; a value outside
 * the enum gives an empty string.
 */
#include "app/LoadingState.h"

namespace velmora::system {

const char* toString(LoadingState state) {
    switch (state) {
        case LoadingState::INIT: return "INIT";
        case LoadingState::USER: return "USER";
        case LoadingState::FACEBOOK: return "FACEBOOK";
        case LoadingState::VERSION: return "VERSION";
        case LoadingState::BROADCAST: return "BROADCAST";
        case LoadingState::SCENE: return "SCENE";
    }
    return "";
}

}  // namespace velmora::system
