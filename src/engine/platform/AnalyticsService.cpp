/*
 * Keeps the process-wide analytics and attribution services as two independent pointers. Each is
 * null until its setInstance is called, and replacing one does not delete the old object.
 */
#include "engine/platform/AnalyticsService.h"

namespace engine {

namespace {
AnalyticsService* currentAnalytics = nullptr;
AttributionService* currentAttribution = nullptr;
}  // namespace

AnalyticsService* AnalyticsService::instance() {
    return currentAnalytics;
}

void AnalyticsService::setInstance(AnalyticsService* service) {
    currentAnalytics = service;
}

AttributionService* AttributionService::instance() {
    return currentAttribution;
}

void AttributionService::setInstance(AttributionService* service) {
    currentAttribution = service;
}

}  // namespace engine
