#pragma once

#include "server/Router.h"

#include <memory>

namespace server {

class Service;

struct PushRelayOptions {
    // Messages older than this are dropped undelivered.
    int ttlDays = 28;
    // Most messages one device's queue holds.
    int maxQueued = 100;
    // Most messages one reply carries.
    int maxBatch = 50;
    // Longest long-poll a device may ask for, in seconds.
    int maxWaitSeconds = 30;
};

// The push relay, a stand-in for a phone push service: devices register for a token, long-poll for
// their messages and acknowledge what they have applied; operators queue messages through
// POST /admin/push and list them with GET /admin/push. A long-poll holds no storage worker: the reply
// is deferred to the HTTP front, woken by this process's sends and re-checked every second for sends
// of other processes sharing the database.
void addPushRoutes(Service& service, PushRelayOptions options = {});

// Runs a deferred reply to its end on the calling thread (tests, tools without the HTTP front).
Response settleDeferred(Response response);

}  // namespace server
