/*
 * Builds the head of an HTTP reply by appending text to the caller's buffer, with no message
 * object in between. writeReplyHead() puts down the status line, the fixed fields, the extra
 * headers and the connection field, and ends with the length and the blank line. The body is left
 * to the caller, who appends or sends it next and must make it match the length given.
 */
#include "server/ReplyHead.h"

#include <charconv>

namespace server {

// The views point at string literals, so they stay valid for the life of the program. An unlisted
// code is not an error: 299 goes out as "HTTP/1.1 299 <unknown-status>".
std::string_view reasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 444: return "Connection Closed Without Response";
        case 451: return "Unavailable For Legal Reasons";
        case 499: return "Client Closed Request";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        case 599: return "Network Connect Timeout Error";
        default: return "<unknown-status>";
    }
}

namespace {

void appendNumber(std::string& out, std::size_t value) {
    // A 64-bit value has at most 20 digits, so to_chars cannot run out of room and `ec` needs no
    // check.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
    out.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

void writeReplyHead(std::string& out, int status, unsigned version, std::string_view contentType,
                    const StringMap& headers, bool keepAlive, std::size_t contentLength) {
    // Any version other than 10 is answered as HTTP/1.1.
    out.append(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
    // The status must not be negative: the cast would turn it into a huge number.
    appendNumber(out, static_cast<std::size_t>(status));
    out.push_back(' ');
    out.append(reasonPhrase(status)).append("\r\n");
    appendField(out, "Server", "keno-server");
    appendField(out, "Content-Type", contentType);
    // Extra headers are written as given, without a look at the fixed fields, so a Content-Type or
    // Content-Length among them would appear twice.
    for (const auto& [name, value] : headers) appendField(out, name, value);
    // Only a departure from the version's default is spelled out: HTTP/1.0 closes unless told
    // otherwise, HTTP/1.1 stays open. A 1.1 reply that keeps the connection therefore has no
    // Connection field.
    if (version == 10 && keepAlive) appendField(out, "Connection", "keep-alive");
    if (version != 10 && !keepAlive) appendField(out, "Connection", "close");
    out.append("Content-Length: ");
    appendNumber(out, contentLength);
    // The first CRLF ends the Content-Length line and the second is the blank line that ends the
    // head, so nothing can be added to the head after this call.
    out.append("\r\n\r\n");
}

}  // namespace server
