#pragma once

#include "server/Router.h"
#include "server/content/BadgeStore.h"

namespace server {

// Badge pictures for the game and their upload for operators:
//   GET|HEAD /content/Badges/{file}  the picture (no secret; ETag and If-None-Match → 304); 404 JSON
//                                    for a name outside the rule, a missing or non-regular file, or
//                                    bytes that are not a PNG or JPEG
//   PUT  /admin/badges/{file}        the picture's bytes → {name, size, contentType}; 400 not PNG/JPEG,
//                                    413 over 1 MiB
//   GET  /admin/badges               → {badges: [{name, size, contentType}]}
// `store` must outlive the router.
void addBadgeRoutes(Router& router, BadgeStore& store);

}  // namespace server
