/*
 * Checks the reply head that writeReplyHead builds against Boost.Beast's own output, byte for
 * byte. One test feeds the same status, version, extra headers and connection choice to the writer
 * and to beastHead, which serves as the reference, and compares the two strings. The other pins
 * one exact head, so header order and line ends stay fixed without Beast, and shows that the
 * writer adds to its output string.
 */
#include "server/ReplyHead.h"

#include <gtest/gtest.h>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <sstream>
#include <string>

namespace {

namespace http = boost::beast::http;
using server::StringMap;

// What the server wrote with Beast's serializer before the head was written by hand.
std::string beastHead(int status, unsigned version, const std::string& contentType, const StringMap& headers,
                      bool keepAlive, const std::string& body) {
    http::response<http::string_body> reply{static_cast<http::status>(status), version};
    reply.set(http::field::server, "keno-server");
    reply.set(http::field::content_type, contentType);
    for (const auto& [name, value] : headers) reply.set(name, value);
    reply.body() = body;
    reply.keep_alive(keepAlive);
    // Derives Content-Length from the body, so the body has to be set before this call.
    reply.prepare_payload();
    std::ostringstream out;
    // base() is the header part alone, so the body's bytes stay out of the comparison.
    out << reply.base();
    return out.str();
}

TEST(ReplyHeadTest, EqualsBeastsHeadForEveryStatusVersionAndConnection) {
    const StringMap none;
    const StringMap retry{{"Retry-After", "2"}};
    const StringMap picture{{"Cache-Control", "public, max-age=300"}, {"ETag", "\"abc\""}};
    for (int status = 100; status <= 599; ++status) {
        // Beast refuses a body on the statuses that have none.
        bool bodiless = status < 200 || status == 204 || status == 304;
        const std::string body = bodiless ? "" : "{\"success\":false,\"error\":\"storage busy\"}";
        for (unsigned version : {10u, 11u}) {
            for (bool keepAlive : {false, true}) {
                for (const StringMap* headers : {&none, &retry, &picture}) {
                    // Fresh for each combination, because the writer appends instead of replacing.
                    std::string mine;
                    server::writeReplyHead(mine, status, version, "application/json", *headers, keepAlive,
                                           body.size());
                    // The loops make 500 * 2 * 2 * 3 = 6000 combinations; ASSERT ends the test at
                    // the first difference.
                    ASSERT_EQ(mine, beastHead(status, version, "application/json", *headers, keepAlive, body))
                        << status << " HTTP/" << version << " keep-alive " << keepAlive;
                }
            }
        }
    }
}

TEST(ReplyHeadTest, AppendsToWhatIsThere) {
    std::string out = "kept";
    // The length is just a number to the writer: no body of 12345 bytes exists here.
    server::writeReplyHead(out, 200, 11, "image/png", {}, true, 12345);
    EXPECT_EQ(out,
              "keptHTTP/1.1 200 OK\r\nServer: keno-server\r\nContent-Type: image/png\r\nContent-Length: "
              "12345\r\n\r\n");
}

}  // namespace
