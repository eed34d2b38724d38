/*
 * Turns a GameState into its enumerator's name; a value outside the enum gives an empty string.
 */
#include "app/GameState.h"

namespace velmora::system {

const char* toString(GameState state) {
    switch (state) {
        case GameState::NONE: return "NONE";
        case GameState::MAIN_LOBBY: return "MAIN_LOBBY";
        case GameState::IN_GAME: return "IN_GAME";
    }
    return "";
}

}  // namespace velmora::system
