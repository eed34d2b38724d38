/*
 * Holds the service credentials that AnalyticsManager passes to a back end's Initialize().
 * AnalyticsContext contains the smaller contexts by value, and the getters return references into
 * the object, so these must not outlive it.
 */
#pragma once

#include "engine/Json.h"

#include <string>

// Credentials of the attribution service; settings supplied with the build.
class AttributionAnalyticsContext {
public:
    const std::string& AppID() const { return _appID; }
    const std::string& DevKey() const { return _devKey; }

    // A member added below has to be named in this list too for the macro to cover it.
    JSON_FIELDS(_appID, _devKey)

    std::string _appID;
    std::string _devKey;
};

// Carries an application id only; unlike the attribution and Amazon contexts it has no developer
// key.
class AndroidAnalyticsContext {
public:
    const std::string& AppID() const { return _appID; }

    JSON_FIELDS(_appID)

    std::string _appID;
};

class iOSAnalyticsContext {
public:
    const std::string& AppID() const { return _appID; }

    JSON_FIELDS(_appID)

    std::string _appID;
};

class AmazonAnalyticsContext {
public:
    const std::string& AppID() const { return _appID; }
    const std::string& DevKey() const { return _devKey; }

    JSON_FIELDS(_appID, _devKey)

    std::string _appID;
    std::string _devKey;
};

// Service credentials handed to every analytics back end when it is installed.
class AnalyticsContext {
public:
    // AnalyticsAndroid takes both its application id and its developer key from here.
    const AttributionAnalyticsContext& Attribution() const { return _attribution; }
    const AndroidAnalyticsContext& Android() const { return _android; }
    const iOSAnalyticsContext& IOS() const { return _iOS; }
    const AmazonAnalyticsContext& Amazon() const { return _amazon; }

    JSON_FIELDS(_attribution, _android, _iOS, _amazon)

    AttributionAnalyticsContext _attribution;
    AndroidAnalyticsContext _android;
    iOSAnalyticsContext _iOS;
    AmazonAnalyticsContext _amazon;
};
