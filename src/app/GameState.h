#pragma once

namespace velmora::system {

// Where the player is: nowhere yet (before the root's first frame), the lobby or a table.
enum class GameState : int {
    NONE = 0,
    MAIN_LOBBY = 1,
    IN_GAME = 2,
};

const char* toString(GameState state);

}  // namespace velmora::system
