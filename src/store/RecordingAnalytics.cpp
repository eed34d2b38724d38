/*
 * Turns analytics calls into Entry records in one vector, so a test can check what was logged and
 * in which order. Each logging method fills the fields its kind uses and leaves the rest at their
 * defaults. The queries read the same vector back but look at plain events alone.
 */
#include "store/RecordingAnalytics.h"

#include <algorithm>

std::string RecordingAnalytics::Entry::parameter(const std::string& key) const {
    // Three cases look alike to the caller: no parameters at all, a missing key, and a value
    // logged as "".
    if (!parameters) return {};
    auto it = parameters->find(key);
    return it == parameters->end() ? std::string() : it->second;
}

void RecordingAnalytics::LogEvent(const std::string& name,
                                  const std::optional<AnalyticsParameters>& parameters) {
    // The kind is left at its default, EVENT, which is what the queries below filter on.
    Entry entry;
    entry.name = name;
    entry.parameters = parameters;
    entries.push_back(std::move(entry));
}

void RecordingAnalytics::LogConversionEvent(const std::string& name,
                                            const std::optional<AnalyticsParameters>& parameters) {
    Entry entry;
    // A conversion named "x" therefore does not add to count("x").
    entry.kind = Kind::CONVERSION;
    entry.name = name;
    entry.parameters = parameters;
    entries.push_back(std::move(entry));
}

void RecordingAnalytics::LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) {
    Entry entry;
    entry.kind = Kind::PURCHASE;
    // Both pointers are kept as passed, so they may be followed only while the caller's objects
    // live.
    entry.iapContext = iapContext;
    entry.product = product;
    entries.push_back(std::move(entry));
}

void RecordingAnalytics::SetUserProperty(const std::string& name, const std::string& property) {
    Entry entry;
    entry.kind = Kind::USER_PROPERTY;
    entry.name = name;
    entry.property = property;
    entries.push_back(std::move(entry));
}

void RecordingAnalytics::HandleApplicationFocus(bool focus) {
    Entry entry;
    entry.kind = Kind::FOCUS;
    entry.focus = focus;
    entries.push_back(std::move(entry));
}

std::vector<std::string> RecordingAnalytics::eventNames() const {
    std::vector<std::string> names;
    for (const Entry& e : entries) {
        if (e.kind == Kind::EVENT) names.push_back(e.name);
    }
    return names;
}

std::size_t RecordingAnalytics::count(const std::string& eventName) const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.kind == Kind::EVENT && e.name == eventName;
    }));
}

const RecordingAnalytics::Entry* RecordingAnalytics::last(const std::string& eventName) const {
    // Searching from the back makes the first match the newest. The result points into entries, so
    // a later log call or clear() can leave it dangling.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == Kind::EVENT && it->name == eventName) return &*it;
    }
    return nullptr;
}
