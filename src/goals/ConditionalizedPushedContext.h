#pragma once

#include "goals/ConditionalizedContext.h"

#include <vector>

// A conditional record that push reminders are also sent for: which of its conditions the player
// meets or not, whatever the time.
class ConditionalizedPushedContext : public ConditionalizedContext {
public:
    virtual std::vector<const Condition*> eligiblePushNotifConditions(const ConditionSubject& subject) const;
    virtual std::vector<const Condition*> ineligiblePushNotifConditions(const ConditionSubject& subject) const;
};
