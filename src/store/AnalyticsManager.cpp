/*
 * Owns the analytics back ends and passes each logging call to them in the order they were
 * installed. The public static loggers check the shared instance directly instead of calling
 * instance(), so logging never creates the manager; before it exists, or with no back end, events
 * are dropped and not queued. Back ends therefore have to be installed before the first event that
 * matters.
 */
#include "store/AnalyticsManager.h"

#include "store/IAPContext.h"
#include "util/Utils.h"

#include <algorithm>
#include <utility>

std::unique_ptr<AnalyticsManager> AnalyticsManager::_instance;

AnalyticsManager* AnalyticsManager::instance() {
    // Created on first use; after resetInstance() the next call here builds a new manager.
    if (!_instance) _instance = std::make_unique<AnalyticsManager>();
    return _instance.get();
}

void AnalyticsManager::resetInstance() {
    _instance.reset();
}

void AnalyticsManager::installBackend(std::unique_ptr<IAnalytics> backend) {
    if (!backend) return;
    // Initialised before it joins the list, so an event it logs during its own start reaches the
    // earlier back ends but not itself. It gets the context as it stands now, which must be filled
    // in beforehand.
    backend->Initialize(_context);
    _backends.push_back(std::move(backend));
}

bool AnalyticsManager::uninstall(const IAnalytics* backend) {
    // Matched by address. Erasing the entry destroys the back end, so the caller's pointer is dead
    // once this returns true.
    auto it = std::find_if(_backends.begin(), _backends.end(),
                           [backend](const std::unique_ptr<IAnalytics>& b) { return b.get() == backend; });
    if (it == _backends.end()) return false;
    _backends.erase(it);
    return true;
}

namespace {

// By index over the back ends present when the call began: one installed while an event is being
// forwarded (a back end that logs its own start, say) must not invalidate the walk.
template <class F>
void forEachBackend(const std::vector<std::unique_ptr<IAnalytics>>& backends, F&& fn) {
    // The size is tested again on each step because a call may also remove back ends: if the first
    // of three uninstalls the third, the walk stops at index 2 instead of reading past the end.
    const std::size_t count = backends.size();
    for (std::size_t i = 0; i < count && i < backends.size(); ++i) fn(*backends[i]);
}

}  // namespace

void AnalyticsManager::LogEvent(const std::string& name) {
    logEvent(name, std::nullopt);
}

void AnalyticsManager::LogEvent(const std::string& name, const AnalyticsParameters& parameters) {
    logEvent(name, parameters);
}

void AnalyticsManager::LogConversionEvent(const std::string& name) {
    logConversionEvent(name, std::nullopt);
}

void AnalyticsManager::LogConversionEvent(const std::string& name, const AnalyticsParameters& parameters) {
    logConversionEvent(name, parameters);
}

void AnalyticsManager::logEvent(const std::string& name,
                                const std::optional<AnalyticsParameters>& parameters) {
    // Checked before the log line, so a dropped event leaves no trace in the log either.
    if (!_instance || _instance->_backends.empty()) return;
    Utils::log("<color=3ef> AnalyticsManager::LogEvent(): </color>{}", name);
    forEachBackend(_instance->_backends, [&](IAnalytics& b) { b.LogEvent(name, parameters); });
}

void AnalyticsManager::logConversionEvent(const std::string& name,
                                          const std::optional<AnalyticsParameters>& parameters) {
    if (!_instance || _instance->_backends.empty()) return;
    Utils::log("<color=3ef> AnalyticsManager::LogConversionEvent(): </color>{}", name);
    forEachBackend(_instance->_backends, [&](IAnalytics& b) { b.LogConversionEvent(name, parameters); });
}

void AnalyticsManager::LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) {
    // The context must exist because its sku is logged below. A null product is passed on, so each
    // back end has to check for it, as AnalyticsAndroid does.
    if (!_instance || _instance->_backends.empty() || iapContext == nullptr) return;
    Utils::log("<color=3ef> AnalyticsManager::LogPurchaseEvent(): </color>{}", iapContext->sku());
    forEachBackend(_instance->_backends, [&](IAnalytics& b) { b.LogPurchaseEvent(iapContext, product); });
}

void AnalyticsManager::SetUserProperty(const std::string& name, const std::string& property) {
    if (!_instance || _instance->_backends.empty()) return;
    Utils::log("<color=3ef> AnalyticsManager::SetUserProperty(): </color>{} = {}", name, property);
    forEachBackend(_instance->_backends, [&](IAnalytics& b) { b.SetUserProperty(name, property); });
}

void AnalyticsManager::OnApplicationFocus(bool focus) {
    // No test for an empty list is needed, as nothing is logged here and the walk over no back
    // ends does nothing.
    if (!_instance) return;
    forEachBackend(_instance->_backends, [&](IAnalytics& b) { b.HandleApplicationFocus(focus); });
}
