#pragma once

#include "engine/Json.h"
#include "goals/TimedChallengeContext.h"
#include "goals/TimedChallengeProgressContext.h"

#include <string>
#include <vector>

// The last challenge list the server sent and the badge history, under the "TimedChallenge"
// preference.
class TimedChallengeSaveContext {
public:
    static constexpr const char* PLAYER_PREF_KEY = "TimedChallenge";

    // Overlays the stored JSON when the key exists. False when there was none (a new install that
    // never received a list).
    bool load();
    // Saves the profile first, then this record.
    void save();
    // This record alone, without the profile.
    void writePreference() const;
    // Replaces the list and saves.
    void update(std::vector<TimedChallengeContext> list);

    // Reads a list of challenge objects, leaving out what the game cannot use (each logged with its
    // index and key): objects that do not read, goals with no positive quantity, a minimum bet that
    // is not a whole number.
    static std::vector<TimedChallengeContext> readChallenges(const std::vector<engine::Json>& objects,
                                                             std::vector<std::string>* skipped = nullptr);

    std::vector<TimedChallengeContext> challenges;
    std::vector<TimedChallengeProgressContext> _localSavedProgressContexts;
};
