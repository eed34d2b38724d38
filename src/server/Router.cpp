/*
 * Turns a raw request target into decoded segments and parameters, finds the route for them, and
 * builds the replies handlers return. Request::make splits and decodes once; Router::match then
 * compares those segments with the ones Router::add cut from each pattern, so both sides must be
 * split by the same rules. Routes are tried in the order they were added and the first fit wins.
 * Matches point into the router's own list, so routes have to be added before requests are served.
 */
#include "server/Router.h"

#include <algorithm>
#include <cctype>

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Gives at least one part: an empty text yields one empty part and "a//b" yields "a", "", "b". The
// parts are views into `text`, which must outlive them.
std::vector<std::string_view> splitSlash(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
}

// Segments after the leading "/", without the optional trailing empty one.
std::vector<std::string> patternSegments(std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == '/') pattern.remove_prefix(1);
    std::vector<std::string> out;
    for (std::string_view part : splitSlash(pattern)) out.emplace_back(part);
    // The size check keeps the root: "/" becomes one empty segment, the same as decodePath gives
    // for it, while "/a/b/" loses its last.
    if (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

bool isCapture(const std::string& segment) {
    return segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
}

bool matches(const Router::Route& route, const std::vector<std::string>& path, std::size_t pathSize,
             RouteParams* params) {
    if (route.segments.size() != pathSize) return false;
    for (std::size_t i = 0; i < pathSize; ++i) {
        const std::string& segment = route.segments[i];
        if (isCapture(segment)) {
            // Captures met before a mismatch stay in `params`, so its content counts only when the
            // result is true; match hands in a fresh map for each route.
            if (params) (*params)[segment.substr(1, segment.size() - 2)] = path[i];
        } else if (segment != path[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses
            // it; "%2F" passes and gives 2 * 16 + 15 = 47, a slash.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            char decoded = static_cast<char>(high * 16 + low);
            // An encoded NUL has no business in a path or query and would cut C strings short later.
            if (decoded == '\0') return std::nullopt;
            out += decoded;
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

bool decodePath(std::string_view path, std::vector<std::string>& out) {
    out.clear();
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    for (std::string_view part : splitSlash(path)) {
        auto decoded = percentDecode(part, false);
        if (!decoded) return false;
        out.push_back(std::move(*decoded));
    }
    return true;
}

Request Request::make(std::string method, std::string target, StringMap headers, std::string body,
                      std::string clientAddress) {
    Request request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.body = std::move(body);
    request.clientAddress = std::move(clientAddress);
    for (auto& [name, value] : headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // emplace keeps the entry already there, so of two names that differ only in case the
        // first in the source map's order stays.
        request.headers.emplace(std::move(lower), value);
    }

    // These views point into request.target, so the target has to be moved in first and stay
    // unchanged while they are in use.
    std::string_view view = request.target;
    std::string_view pathPart = view.substr(0, view.find('?'));
    std::string_view queryPart = pathPart.size() < view.size() ? view.substr(pathPart.size() + 1) : "";
    // A fragment never reaches a server from a well-behaved client; drop it rather than route on it.
    queryPart = queryPart.substr(0, queryPart.find('#'));
    if (pathPart.empty() || pathPart.front() != '/' || !decodePath(pathPart, request.path)) {
        request.malformedTarget = true;
        request.path.clear();
        return request;
    }
    if (!queryPart.empty()) {
        std::size_t start = 0;
        // `<=` lets the loop see the empty rest after a trailing "&"; empty pairs are skipped. For
        // "a=1&b" the pairs are "a=1" and "b", and the second gets an empty value.
        while (start <= queryPart.size()) {
            std::size_t amp = queryPart.find('&', start);
            std::string_view pair =
                queryPart.substr(start, amp == std::string_view::npos ? amp : amp - start);
            if (!pair.empty()) {
                std::size_t eq = pair.find('=');
                auto name = percentDecode(pair.substr(0, eq), true);
                auto value = percentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
                if (!name || !value) {
                    request.malformedTarget = true;
                    return request;
                }
                request.query.emplace(std::move(*name), std::move(*value));
            }
            if (amp == std::string_view::npos) break;
            start = amp + 1;
        }
    }
    return request;
}

// The view points into this request, and an absent header looks the same as an empty one.
std::string_view Request::header(std::string_view lowerCaseName) const {
    auto it = headers.find(lowerCaseName);
    return it == headers.end() ? std::string_view{} : std::string_view{it->second};
}

std::optional<std::string_view> Request::queryValue(std::string_view name) const {
    auto it = query.find(name);
    if (it == query.end()) return std::nullopt;
    return std::string_view{it->second};
}

Response Response::ok(const Json& fields) {
    Response response;
    response.body = Json::object();
    response.body["success"] = true;
    if (fields.is_object()) {
        // A "success" key in `fields` would overwrite the true set above.
        for (auto it = fields.begin(); it != fields.end(); ++it) response.body[it.key()] = it.value();
    }
    return response;
}

Response Response::error(int status, std::string_view message) {
    Response response;
    response.status = status;
    response.body = Json::object();
    response.body["success"] = false;
    response.body["error"] = message;
    return response;
}

Response Response::plain(int status, std::string text, std::string contentType) {
    Response response;
    response.status = status;
    response.text = std::move(text);
    response.contentType = std::move(contentType);
    return response;
}

std::string Response::serializedBody() const {
    if (text) return *text;
    // Replacement rather than an exception: a stored text with broken UTF-8 must not take the reply down.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Router::add(std::string method, std::string_view pattern, Handler handler, RouteOptions options) {
    Route route{std::move(method), std::string(pattern), patternSegments(pattern), std::move(handler),
                options};
    for (Route& existing : _routes) {
        // Segments are compared, not the pattern text, so "/admin/inbox" and "/admin/inbox/" are
        // one route, while captures with different names make two. Replacing in place keeps the
        // route's index and its turn in the matching order.
        if (existing.method == route.method && existing.segments == route.segments) {
            existing = std::move(route);
            return;
        }
    }
    _routes.push_back(std::move(route));
}

Router::Match Router::match(std::string_view method, const std::vector<std::string>& path) const {
    Match result;
    std::size_t size = path.size();
    // {"a", "b", ""} is matched as two segments; the lone empty segment of "/" is kept.
    if (size > 1 && path.back().empty()) --size;
    for (const Route& route : _routes) {
        if (route.method != method) continue;
        RouteParams params;
        if (matches(route, path, size, &params)) {
            // The pointer stays valid until the next add, which may move the vector's elements.
            result.route = &route;
            result.params = std::move(params);
            return result;
        }
    }
    // Only a request that found no route pays for asking the other methods' routes.
    for (const Route& route : _routes) {
        if (route.method != method && matches(route, path, size, nullptr)) {
            result.pathMatchedOtherMethod = true;
            break;
        }
    }
    return result;
}

}  // namespace server
