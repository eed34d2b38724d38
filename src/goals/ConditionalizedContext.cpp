/*
 * Walks the conditions in list order and stops at the first active and met one; an empty list
 * applies to everyone, though activeCondition still returns null for it.
 */
#include "goals/ConditionalizedContext.h"

bool ConditionalizedContext::anyConditionsActiveAndMet(const ConditionSubject& subject) const {
    return conditions.empty() || activeCondition(subject) != nullptr;
}

const Condition* ConditionalizedContext::activeCondition(const ConditionSubject& subject) const {
    for (const Condition& condition : conditions) {
        if (condition.isActiveAndMet(subject)) return &condition;
    }
    return nullptr;
}
