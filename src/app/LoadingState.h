#pragma once

namespace velmora::system {

// The loading screen's steps, in the order they run.
enum class LoadingState : int {
    INIT = 0,
    USER = 1,
    FACEBOOK = 2,
    VERSION = 3,
    BROADCAST = 4,
    SCENE = 5,
};

const char* toString(LoadingState state);

}  // namespace velmora::system
