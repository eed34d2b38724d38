#pragma once

#include "engine/Json.h"

#include <functional>
#include <string>
#include <string_view>

// A run's journal of what happened, for tests that follow the game through the real program: one
// JSON object per line, {"t": game seconds, "ev": what, ...fields}. Off unless a path was opened;
// writing while off costs one branch. Each line is flushed at once so a killed run keeps every line
// written before the kill.
//
// Names in use: "popup_opened"/"popup_closed" {"id": name}, "loading" {"state"}, "post_login"
// {"state"}, "credit" {"cause", "coins", "powerups"} (amounts added), "coins" {"coins", "delta"}
// (the balance after any change), "challenge_progress" {"id", "p"}, "challenge_badge" {"id", "bl"},
// "challenge_collect" {"id", "c", "coins", "powerups"}, "push_applied" {"seq", "coins", "powerups"}
// (the change made, after the balance limits; a repeated message writes nothing), "notification"
// {"type", "text", "tableState"} (a slide-in notice came on screen).
class EventsLog {
public:
    // Starts the journal at `path` (truncated). `gameTime` gives the current game time in seconds.
    static bool open(const std::string& path, std::function<double()> gameTime, std::string* error = nullptr);
    static void close();
    static bool enabled();

    // One line; `fields` is an object whose keys follow "t" and "ev".
    static void write(std::string_view ev, const engine::Json& fields = engine::Json::object());
    // Coins and powerups granted, by what granted them ("challenge", "collect", "round", ...).
    static void credit(std::string_view cause, long long coins, long long powerups = 0);
};
