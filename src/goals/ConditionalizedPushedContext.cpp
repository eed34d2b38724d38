/*
 * Splits the conditions by isMet alone into two lists that keep their order and together hold each
 * condition once. The pointers lead into the conditions vector, so use them before that vector
 * changes.
 */
#include "goals/ConditionalizedPushedContext.h"

std::vector<const Condition*> ConditionalizedPushedContext::eligiblePushNotifConditions(
    const ConditionSubject& subject) const {
    std::vector<const Condition*> out;
    for (const Condition& condition : conditions) {
        if (condition.isMet(subject)) out.push_back(&condition);
    }
    return out;
}

std::vector<const Condition*> ConditionalizedPushedContext::ineligiblePushNotifConditions(
    const ConditionSubject& subject) const {
    std::vector<const Condition*> out;
    for (const Condition& condition : conditions) {
        if (!condition.isMet(subject)) out.push_back(&condition);
    }
    return out;
}
