#pragma once

#include "goals/Condition.h"

#include <vector>

// A server record that applies only under some conditions. No conditions: always, to everyone.
class ConditionalizedContext {
public:
    virtual ~ConditionalizedContext() = default;

    virtual bool anyConditionsActiveAndMet(const ConditionSubject& subject) const;
    // The first condition that is active and met, or null.
    virtual const Condition* activeCondition(const ConditionSubject& subject) const;

    const std::vector<Condition>& Conditions() const { return conditions; }

    std::vector<Condition> conditions;
};
