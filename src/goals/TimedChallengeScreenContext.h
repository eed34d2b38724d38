#pragma once

#include <string>
#include <string_view>
#include <vector>

// The challenge screens' authored data (content/challenges.json): their texts, the rank badges of
// each goal type and the three progress-bar looks.
struct TimedChallengeScreenContext {
    static constexpr const char* FILE_NAME = "challenges.json";

    // The lobby button's text between its timer readings.
    std::string alternateText = "Timed Challenges";
    // The challenges screen with no challenge to show.
    std::string emptyChallengesText = "No challenges right now. Check back soon!";
    // The badge screen with no badge yet.
    std::string emptyCollectionText = "Finish timed challenges to collect their badges.";
    // Shown on a complete challenge's card.
    std::string completionText = "Challenge Complete!";
    // Rank badges 1..3 per goal type.
    std::vector<std::string> badgeSpinSprites, badgeWinSprites, badgeEarnSprites;
    // Bar looks in the order spin_and_win_count, win_amount, spin_count.
    std::vector<std::string> progressBarMaterials;

    // The record in use (the built-in one until content is loaded).
    static TimedChallengeScreenContext& current();

    // Reads and checks the file's text; on a fault returns false with lines naming file, entry and key.
    // `artExists` tells whether an art path names a file.
    static bool parse(std::string_view text, TimedChallengeScreenContext& out, std::vector<std::string>& errors,
                      const std::string& source = FILE_NAME);
};
