#pragma once

#include "server/Router.h"
#include "server/storage/Storage.h"

#include <functional>
#include <string>

namespace server {

// The live-ops API under /admin/ that keno-admin speaks. Every route is registered as an admin route:
// the service checks the Bearer token before a handler runs and hides the routes (404) when the
// server has no token. Handlers log what an operator did, never a body or a header.
//
//   POST /admin/broadcasts           {device|null, message, coins, powerups} -> {id, device, coins, powerups}
//   PUT  /admin/versions/{platform}  {forceBelow, recommendBelow, rewardedBelow} -> the stored rules
//   PUT  /admin/challenges           {version?, draft?, challenges} -> {id, version, draft, count, warnings};
//                                    400 {error, problems: [...], warnings?} when the set is refused
//   GET  /admin/challenges[?limit]   -> {sets: [{id, version, draft, publishedAt, challenges}]}
//   GET  /admin/inbox[?limit]        -> {messages: [{id, device, name, email, message, createdAt}]}
//   GET  /admin/profiles/{device}    -> {device, revision, forcePush, player, account}
//   PUT  /admin/profiles/{device}    a profile document -> {device, revision}
//   GET  /admin/purchases[?device&limit] -> {purchases: [{id, device, order_number, purchase, createdAt}]}
// Lists are newest first; times are milliseconds since the Unix epoch. `storage` must outlive the
// router.
void addAdminRoutes(Router& router, Storage& storage);
// Lets the challenge check warn about badge files the server does not hold (none: no such warning).
void setChallengeBadgeLookup(std::function<bool(const std::string& fileName)> exists);

}  // namespace server
