#pragma once

#include "engine/Json.h"

#include <cstdint>
#include <string>

class TimedChallengeContext;

// One challenge identity's progress, kept in the profile (and, once its challenge is no longer
// offered, in the badge history).
class TimedChallengeProgressContext {
public:
    static constexpr int MAX_LEVEL = 3;

    TimedChallengeProgressContext() = default;
    explicit TimedChallengeProgressContext(std::string challengeId) : id(std::move(challengeId)) {}

    const std::string& challengeId() const { return id; }
    int badgeLevel() const { return bl; }
    void setBadgeLevel(int value) { bl = value; }
    int Progress() const { return p; }
    void setProgress(int value) { p = value; }
    std::int64_t completedUtcDate() const { return cUtc; }
    void setCompletedUtcDate(std::int64_t value) { cUtc = value; }
    int collectedBadgeLevel() const { return c; }
    void setCollectedBadgeLevel(int value) { c = value; }
    // The badge picture's address: the badge folder joined with the stored file name ("" when none).
    std::string badgeUrl() const;
    const std::string& badgeFileName() const { return bUrl; }
    // Keeps only the text after the last "/".
    void setBadgeUrl(const std::string& url);

    bool isComplete() const { return bl >= MAX_LEVEL; }
    bool fullyCollected() const { return c >= MAX_LEVEL; }
    bool pendingCollect() const { return bl != c; }
    // The stored challenge whose identity is this record's, or null.
    const TimedChallengeContext* challengeContext() const;
    bool isAnActiveChallenge() const;
    // 1 when complete, 0 without a stored challenge, else progress over the current goal's quantity.
    double progressPercentage() const;

    std::string id;
    int bl = 0;
    int p = 0;
    std::int64_t cUtc = 0;
    std::string bUrl;
    int c = 0;

    JSON_FIELDS(id, bl, p, cUtc, bUrl, c)
};
