/*
 * Keeps one deadline per thread, which nested scopes tighten and then restore.
 */
#include "server/storage/StorageBudget.h"

#include <algorithm>

namespace server {

namespace {

thread_local std::optional<StorageBudget::Clock::time_point> t_deadline;

}  // namespace

StorageBudget::Scope::Scope(std::chrono::milliseconds budget) : _previous(t_deadline) {
    auto mine = Clock::now() + budget;
    // The earlier deadline wins: with 500 ms left outside, an inner budget of 2000 ms still ends
    // after 500.
    t_deadline = _previous ? std::min(*_previous, mine) : mine;
}

StorageBudget::Scope::~Scope() {
    t_deadline = _previous;
}

std::optional<StorageBudget::Clock::time_point> StorageBudget::deadline() {
    return t_deadline;
}

bool StorageBudget::expired() {
    return t_deadline && Clock::now() >= *t_deadline;
}

std::chrono::milliseconds StorageBudget::remaining(std::chrono::milliseconds fallback) {
    if (!t_deadline) return fallback;
    // The cast drops fractions, so 0.6 ms left reads as 0 while expired() is still false.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*t_deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace server
