/*
 * Connects the badge store to HTTP: games fetch pictures by name, operators upload and list them.
 * A fetch asks the store for a shared copy, compares its tag with the one the client holds and
 * answers 304 or the bytes. An upload leaves the checks and the writing to the store and passes
 * its error text on. The handlers capture a pointer to the store and keep no other state.
 */
#include "server/content/BadgeRoutes.h"

#include "server/Log.h"

#include <string_view>

namespace server {

namespace {

// Fetching a picture needs no body, so these routes accept only a small one.
constexpr std::size_t kNoBody = 4 * 1024;

std::string param(const RouteParams& params, std::string_view name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Whether an If-None-Match list names the tag (or is "*").
bool matchesTag(std::string_view list, std::string_view etag) {
    while (!list.empty()) {
        // Without a comma find gives npos, and substr(0, npos) is the whole rest, so the last item
        // needs no special case. For the list "a", W/"b" the items are "a" and then "b" once
        // blanks and the W/ mark are gone.
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        // If-None-Match uses weak comparison, in which W/"x" and "x" name the same content.
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        if (item == "*" || item == etag) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Works on the shared copy that serve returns, so the bytes stay alive here even if the store
// drops them from its cache meanwhile.
Response servePicture(const BadgeStore& store, const Request& request, const std::string& name) {
    const auto served = store.serve(name);
    if (!served) return Response::error(404, "not found");
    if (matchesTag(request.header("if-none-match"), served->etag)) {
        // The client already holds these bytes: the body stays empty and the tag is repeated.
        Response response = Response::plain(304, "", served->contentType);
        response.headers.emplace("ETag", served->etag);
        return response;
    }
    Response response = Response::plain(200, served->bytes, served->contentType);
    response.headers.emplace("ETag", served->etag);
    response.headers.emplace("Cache-Control", "public, max-age=300");
    return response;
}

}  // namespace

void addBadgeRoutes(Router& router, BadgeStore& store) {
    BadgeStore* s = &store;
    // One handler does for both GET and HEAD; it captures only the pointer, so it can be copied
    // into each route.
    auto picture = [s](const Request& request, const RouteParams& params) {
        return servePicture(*s, request, param(params, "file"));
    };
    // Served from the store's copy in memory: answered on the socket thread, as a static file server
    // would, rather than queued behind storage calls.
    RouteOptions fromMemory;
    fromMemory.maxBodyBytes = kNoBody;
    fromMemory.onSocketThread = true;
    router.add("GET", "/content/Badges/{file}", picture, fromMemory);
    router.add("HEAD", "/content/Badges/{file}", picture, fromMemory);

    RouteOptions upload;
    upload.admin = true;
    upload.maxBodyBytes = BadgeStore::MAX_BYTES;
    upload.binaryBody = true;
    router.add("PUT", "/admin/badges/{file}",
               [s](const Request& request, const RouteParams& params) {
                   const std::string name = param(params, "file");
                   std::string error;
                   // Nothing is logged or reported as stored unless write has finished, including
                   // the final rename.
                   if (!s->write(name, request.body, error)) return Response::error(400, error);
                   Log::info("admin: badge {} stored ({} bytes)", name, request.body.size());
                   // The type is worked out from the bytes again and cannot be empty at this
                   // point, as write refuses bytes without a known type.
                   return Response::ok({{"name", name},
                                        {"size", request.body.size()},
                                        {"contentType", BadgeStore::contentTypeOf(request.body)}});
               },
               upload);
    RouteOptions admin;
    admin.admin = true;
    router.add("GET", "/admin/badges",
               [s](const Request&, const RouteParams&) {
                   Json badges = Json::array();
                   // The list comes sorted by name, but reads files from disk, so this route does
                   // not ask for the socket thread.
                   for (const BadgeStore::Badge& badge : s->list())
                       badges.push_back({{"name", badge.name}, {"size", badge.size}, {"contentType", badge.contentType}});
                   return Response::ok({{"badges", std::move(badges)}});
               },
               admin);
}

}  // namespace server
