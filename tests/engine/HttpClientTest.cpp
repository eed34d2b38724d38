#include "engine/platform/CurlHttpClient.h"
#include "engine/platform/FakeHttpClient.h"

#include "engine/Log.h"

#include "LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using engine::CurlHttpClient;
using engine::FakeHttpClient;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::HttpState;
using engine::RequestId;

namespace {

// Stands in for the World's post queue: any thread posts, the test thread runs.
class GameThreadQueue {
public:
    HttpClient::Dispatcher dispatcher() {
        return [this](std::function<void()> fn) {
            {
                std::lock_guard lock(_mutex);
                _queue.push_back(std::move(fn));
            }
            _posted.notify_all();
        };
    }

    // Runs whatever is queued now.
    void drain() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(_mutex);
                if (_queue.empty()) return;
                fn = std::move(_queue.front());
                _queue.pop_front();
            }
            fn();
        }
    }

    // Runs posted closures on this thread until done() holds; false on timeout.
    bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            drain();
            if (done()) return true;
            std::unique_lock lock(_mutex);
            if (!_posted.wait_until(lock, deadline, [this] { return !_queue.empty(); })) return done();
        }
    }

    bool waitForPost(std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        return _posted.wait_for(lock, timeout, [this] { return !_queue.empty(); });
    }

    std::size_t size() {
        std::lock_guard lock(_mutex);
        return _queue.size();
    }

private:
    std::mutex _mutex;
    std::condition_variable _posted;
    std::deque<std::function<void()>> _queue;
};

// Remembers every completion and the thread it ran on.
struct Completions {
    std::vector<HttpResponse> responses;
    std::vector<std::thread::id> threads;

    engine::HttpCallback callback() {
        return [this](const HttpResponse& r) {
            responses.push_back(r);
            threads.push_back(std::this_thread::get_id());
        };
    }
    std::size_t count() const { return responses.size(); }
};

HttpRequest get(std::string url, double timeoutSeconds = 5.0) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    request.connectTimeoutSeconds = 2.0;
    return request;
}

class CurlHttpClientTest : public ::testing::Test {
protected:
    HttpResponse sendAndWait(HttpRequest request) {
        Completions done;
        client->send(std::move(request), done.callback());
        EXPECT_TRUE(queue.drainUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(done.count(), 1u);
        EXPECT_EQ(done.threads.at(0), std::this_thread::get_id());
        return done.responses.at(0);
    }

    // Declared before the client so queued closures outlive it, as the World's do.
    GameThreadQueue queue;
    LocalHttpServer server;
    std::optional<CurlHttpClient> client{std::in_place, queue.dispatcher(), 4};
};

TEST_F(CurlHttpClientTest, FinishedCarriesStatusHeadersAndBodyOnTheGameThread) {
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{
            200, {{"X-Round", "42"}, {"Content-Type", "application/json"}}, "{\"a\":1}"};
    });
    HttpResponse r = sendAndWait(get(server.url("/profile")));
    EXPECT_EQ(r.state, HttpState::FINISHED);
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.body, "{\"a\":1}");
    EXPECT_EQ(r.header("x-round"), "42");
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_TRUE(r.error.empty());
    EXPECT_TRUE(r.isSuccess());
}

TEST_F(CurlHttpClientTest, ErrorStatusesStillFinishWithTheirCode) {
    for (int status : {404, 500, 503}) {
        server.setHandler([status](const LocalHttpServer::Request&) {
            return LocalHttpServer::Response{status, {}, "nope"};
        });
        HttpResponse r = sendAndWait(get(server.url("/missing")));
        EXPECT_EQ(r.state, HttpState::FINISHED) << status;
        EXPECT_EQ(r.statusCode, status);
        EXPECT_EQ(r.body, "nope");
        EXPECT_FALSE(r.isSuccess());
    }
}

TEST_F(CurlHttpClientTest, MethodBodyAndHeadersReachTheServer) {
    const std::string binary("pay\0load\r\n\xff", 11);
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        HttpRequest request = get(server.url("/api/profile?id=7"));
        request.method = method;
        request.body = binary;
        request.headers = {
            {"Content-Type", "application/octet-stream"}, {"X-Device", "abc"}, {"X-Empty", ""}};
        HttpResponse r = sendAndWait(request);
        ASSERT_EQ(r.state, HttpState::FINISHED) << method << " " << r.error;

        LocalHttpServer::Request seen = server.requests().back();
        EXPECT_EQ(seen.method, method);
        EXPECT_EQ(seen.target, "/api/profile?id=7");
        EXPECT_EQ(seen.body, binary) << method;
        EXPECT_EQ(seen.header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(seen.header("X-Device"), "abc");
        bool sawEmpty = false;
        for (const auto& h : seen.headers) sawEmpty = sawEmpty || (h.first == "X-Empty" && h.second.empty());
        EXPECT_TRUE(sawEmpty) << method;
        EXPECT_EQ(seen.header("Expect"), "");
    }
    // A body-less PUT still tells the server its length.
    HttpRequest put = get(server.url("/empty"));
    put.method = "PUT";
    ASSERT_EQ(sendAndWait(put).state, HttpState::FINISHED);
    EXPECT_EQ(server.requests().back().header("Content-Length"), "0");
}

TEST_F(CurlHttpClientTest, SlowServerTimesOut) {
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{200, {}, "late", 3s};
    });
    auto started = std::chrono::steady_clock::now();
    HttpResponse r = sendAndWait(get(server.url("/slow"), 0.3));
    EXPECT_EQ(r.state, HttpState::TIMED_OUT);
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.error.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(CurlHttpClientTest, TransportFailuresAreErrors) {
    HttpResponse refused =
        sendAndWait(get("http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/"));
    EXPECT_EQ(refused.state, HttpState::ERROR);
    EXPECT_EQ(refused.statusCode, 0);
    EXPECT_FALSE(refused.error.empty());

    server.setHandler([](const LocalHttpServer::Request&) {
        LocalHttpServer::Response cut{200, {}, std::string(1000, 'x')};
        cut.closeMidBody = true;
        return cut;
    });
    HttpResponse truncated = sendAndWait(get(server.url("/cut")));
    EXPECT_EQ(truncated.state, HttpState::ERROR);
    EXPECT_TRUE(truncated.body.empty()) << "a half body must not look usable";
    EXPECT_FALSE(truncated.error.empty());
}

TEST_F(CurlHttpClientTest, RefusedRequestsNeverLeaveTheClient) {
    std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::vector<HttpRequest> refused;
    for (const std::string& url : std::vector<std::string>{
             "file:///etc/passwd", "ftp://" + host + "/", "gopher://" + host + "/", "javascript:alert(1)",
             std::string(), "http://", "http://" + host + "/a b", "dict://" + host + "/"}) {
        refused.push_back(get(url));
    }
    HttpRequest badMethod = get(server.url("/"));
    badMethod.method = "GET /x HTTP/1.1\r\nHost: evil\r\n\r\nGET";
    refused.push_back(badMethod);
    HttpRequest injected = get(server.url("/"));
    injected.headers = {{"X-Token", "a\r\nX-Admin: yes"}};
    refused.push_back(injected);
    HttpRequest badName = get(server.url("/"));
    badName.headers = {{"X Bad:", "v"}};
    refused.push_back(badName);

    for (const HttpRequest& request : refused) {
        HttpResponse r = sendAndWait(request);
        EXPECT_EQ(r.state, HttpState::ERROR) << request.url;
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(server.connectionsAccepted(), 0);
    // Scheme case does not matter for the allowed ones.
    EXPECT_EQ(sendAndWait(get("HTTP://" + host + "/upper")).state, HttpState::FINISHED);
}

TEST_F(CurlHttpClientTest, RedirectsAreNotFollowedUnlessAsked) {
    server.setHandler([this](const LocalHttpServer::Request& req) {
        if (req.target == "/old")
            return LocalHttpServer::Response{302, {{"Location", server.url("/new")}}, ""};
        return LocalHttpServer::Response{200, {}, "new place"};
    });
    HttpResponse stay = sendAndWait(get(server.url("/old")));
    EXPECT_EQ(stay.state, HttpState::FINISHED);
    EXPECT_EQ(stay.statusCode, 302);
    EXPECT_EQ(stay.header("Location"), server.url("/new"));

    HttpRequest follow = get(server.url("/old"));
    follow.followRedirects = true;
    HttpResponse moved = sendAndWait(follow);
    EXPECT_EQ(moved.statusCode, 200);
    EXPECT_EQ(moved.body, "new place");
    EXPECT_EQ(moved.header("Location"), "") << "headers are the final response's";
}

TEST_F(CurlHttpClientTest, ProxyIsUsedOnlyWhenTheRequestNamesOne) {
    // A proxy in the environment that would refuse everything: requests without a proxy go direct.
    const char* old = std::getenv("http_proxy");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort())).c_str(), 1);
    HttpResponse direct = sendAndWait(get(server.url("/direct")));
    if (saved) ::setenv("http_proxy", saved->c_str(), 1);
    else ::unsetenv("http_proxy");
    EXPECT_EQ(direct.state, HttpState::FINISHED) << direct.error;

    // The local server plays the proxy; the target host is never resolved.
    HttpRequest viaProxy = get("http://keno.invalid/news?lang=en");
    viaProxy.proxy = server.url("");
    HttpResponse proxied = sendAndWait(viaProxy);
    EXPECT_EQ(proxied.state, HttpState::FINISHED) << proxied.error;
    EXPECT_EQ(server.requests().back().target, "http://keno.invalid/news?lang=en");
}

TEST_F(CurlHttpClientTest, SecretsNeverReachTheLog) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    engine::Log::Sink previous = engine::Log::setSink([&](engine::LogLevel, std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    engine::Log::setMinimumLevel(engine::LogLevel::DEBUG);
    HttpRequest request = get("http://player:pa55word@127.0.0.1:" + std::to_string(server.port()) +
                              "/profile?token=t0ken");
    request.headers = {{"X-Device-Secret", "s3cret"}};
    HttpResponse ok = sendAndWait(request);
    HttpResponse failed = sendAndWait(
        get("http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/x?token=t0ken"));
    engine::Log::setMinimumLevel(engine::LogLevel::INFO);
    engine::Log::setSink(std::move(previous));

    EXPECT_EQ(ok.state, HttpState::FINISHED);
    EXPECT_EQ(server.requests().back().header("X-Device-Secret"), "s3cret");
    EXPECT_EQ(failed.state, HttpState::ERROR);
    std::lock_guard lock(linesMutex);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("t0ken"), std::string::npos) << line;
        EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
    }
}

TEST_F(CurlHttpClientTest, AbortWhilePendingCompletesOnceAsAborted) {
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{200, {}, "x", 5s};
    });
    Completions done;
    RequestId id = client->send(get(server.url("/held")), done.callback());
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    EXPECT_TRUE(client->isPending(id));

    client->abort(id);
    EXPECT_EQ(done.count(), 0u) << "never inside abort()";
    ASSERT_TRUE(queue.drainUntil([&] { return done.count() > 0; }));
    client->abort(id);
    queue.drainUntil([] { return false; }, 300ms);
    ASSERT_EQ(done.count(), 1u);
    EXPECT_EQ(done.responses[0].state, HttpState::ABORTED);
    EXPECT_EQ(done.threads[0], std::this_thread::get_id());
    EXPECT_EQ(client->pendingCount(), 0u);
}

TEST_F(CurlHttpClientTest, AbortBeforeAFinishedResultIsDeliveredWins) {
    Completions done;
    RequestId id = client->send(get(server.url("/quick")), done.callback());
    // The worker has finished and posted, but the game thread has not run it yet.
    ASSERT_TRUE(queue.waitForPost(5s));
    client->abort(id);
    queue.drainUntil([] { return false; }, 200ms);
    ASSERT_EQ(done.count(), 1u);
    EXPECT_EQ(done.responses[0].state, HttpState::ABORTED);
}

TEST_F(CurlHttpClientTest, PerHostConnectionLimitIsRespected) {
    GameThreadQueue limitedQueue;
    CurlHttpClient limited(limitedQueue.dispatcher(), 2);
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{200, {}, "ok", 150ms};
    });
    Completions done;
    for (int i = 0; i < 6; ++i) limited.send(get(server.url("/slow/" + std::to_string(i))), done.callback());
    ASSERT_TRUE(limitedQueue.drainUntil([&] { return done.count() == 6; }));
    for (const HttpResponse& r : done.responses) EXPECT_EQ(r.state, HttpState::FINISHED) << r.error;
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_LE(server.maxConcurrentConnections(), 2);
    EXPECT_EQ(server.maxConcurrentConnections(), 2)
        << "the two allowed connections should be used in parallel";
}

TEST_F(CurlHttpClientTest, DestroyingTheClientDropsUndeliveredCompletions) {
    server.setHandler([](const LocalHttpServer::Request& req) {
        if (req.target == "/slow") return LocalHttpServer::Response{200, {}, "x", 5s};
        return LocalHttpServer::Response{200, {}, "fast"};
    });
    Completions done;
    client->send(get(server.url("/slow")), done.callback());
    client->send(get(server.url("/fast")), done.callback());
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    ASSERT_TRUE(queue.waitForPost(5s));  // the fast one is queued, not yet run

    auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s)
        << "the worker must not wait for the slow transfer";
    queue.drain();
    EXPECT_EQ(done.count(), 0u);
}

TEST_F(CurlHttpClientTest, AbortAllSettlesEveryPendingRequestAsAborted) {
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{200, {}, "x", 5s};
    });
    Completions done;
    client->send(get(server.url("/a")), done.callback());
    client->send(get(server.url("/b")), done.callback());
    client->abortAll();
    queue.drain();
    ASSERT_EQ(done.count(), 2u);
    for (const HttpResponse& r : done.responses) EXPECT_EQ(r.state, HttpState::ABORTED);
}

// --- FakeHttpClient ---

class FakeHttpClientTest : public ::testing::Test {
protected:
    GameThreadQueue queue;
    FakeHttpClient fake{queue.dispatcher()};
    Completions done;
};

TEST_F(FakeHttpClientTest, ScriptedAnswersInOrderThenStandingThenHandler) {
    fake.enqueueResponse("GET", "https://api/x", FakeHttpClient::finished(200, "first"));
    fake.enqueueResponse("GET", "https://api/x", FakeHttpClient::finished(500, "second"));
    fake.setResponse("", "https://api/x", FakeHttpClient::finished(204));
    fake.setHandler([](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.url == "https://api/handled") return FakeHttpClient::finished(201, r.body);
        return std::nullopt;
    });

    for (int i = 0; i < 4; ++i) fake.send(get("https://api/x"), done.callback());
    HttpRequest post = get("https://api/handled");
    post.method = "POST";
    post.body = "echo";
    fake.send(post, done.callback());
    EXPECT_EQ(done.count(), 0u) << "completions go through the dispatcher";
    queue.drain();

    ASSERT_EQ(done.count(), 5u);
    EXPECT_EQ(done.responses[0].body, "first");
    EXPECT_EQ(done.responses[1].statusCode, 500);
    EXPECT_EQ(done.responses[2].statusCode, 204);
    EXPECT_EQ(done.responses[3].statusCode, 204);
    EXPECT_EQ(done.responses[4].statusCode, 201);
    EXPECT_EQ(done.responses[4].body, "echo");
    ASSERT_EQ(fake.sentCount(), 5u);
    EXPECT_EQ(fake.lastRequest()->request.method, "POST");
    EXPECT_EQ(fake.lastRequest()->request.body, "echo");
}

TEST_F(FakeHttpClientTest, UnansweredAndHeldRequestsWaitForTheTest) {
    RequestId open = fake.send(get("https://api/unscripted"), done.callback());
    fake.setResponse("GET", "https://api/held", FakeHttpClient::finished(200, "held"));
    fake.setHoldResponses(true);
    RequestId held = fake.send(get("https://api/held"), done.callback());
    queue.drain();
    EXPECT_EQ(done.count(), 0u);
    EXPECT_EQ(fake.pendingIds(), (std::vector<RequestId>{open, held}));

    EXPECT_TRUE(fake.release(held));
    EXPECT_FALSE(fake.release(open)) << "nothing scripted for it";
    EXPECT_TRUE(fake.respond(open, FakeHttpClient::finished(418, "teapot")));
    queue.drain();
    ASSERT_EQ(done.count(), 2u);
    EXPECT_EQ(done.responses[0].body, "held");
    EXPECT_EQ(done.responses[1].statusCode, 418);
    EXPECT_FALSE(fake.respond(open, FakeHttpClient::finished(200))) << "already answered";
    queue.drain();
    EXPECT_EQ(done.count(), 2u);
}

TEST_F(FakeHttpClientTest, ProducesEveryFinalStateExactlyOnce) {
    HttpResponse aborted;
    aborted.state = HttpState::ABORTED;
    const std::vector<std::pair<HttpResponse, HttpState>> table = {
        {FakeHttpClient::finished(200), HttpState::FINISHED},
        {FakeHttpClient::failed("connection reset"), HttpState::ERROR},
        {FakeHttpClient::timedOut(), HttpState::TIMED_OUT},
        {aborted, HttpState::ABORTED},
    };
    for (const auto& [scripted, expected] : table) {
        Completions one;
        fake.setResponse("GET", "https://api/state", scripted);
        RequestId id = fake.send(get("https://api/state"), one.callback());
        fake.abort(id);  // a no-op unless the completion has not run, which it has not: ABORTED wins
        queue.drain();
        ASSERT_EQ(one.count(), 1u);
        EXPECT_EQ(one.responses[0].state, HttpState::ABORTED);

        Completions two;
        fake.send(get("https://api/state"), two.callback());
        queue.drain();
        ASSERT_EQ(two.count(), 1u);
        EXPECT_EQ(two.responses[0].state, expected) << toString(expected);
    }
}

TEST_F(FakeHttpClientTest, AbortingAHeldRequestDropsTheScriptedAnswer) {
    fake.setResponse("GET", "https://api/held", FakeHttpClient::finished(200));
    fake.setHoldResponses(true);
    RequestId id = fake.send(get("https://api/held"), done.callback());
    fake.abort(id);
    EXPECT_FALSE(fake.release(id));
    queue.drain();
    ASSERT_EQ(done.count(), 1u);
    EXPECT_EQ(done.responses[0].state, HttpState::ABORTED);
    EXPECT_TRUE(fake.requests().at(0).aborted);
}

TEST_F(FakeHttpClientTest, RefusesTheSameRequestsAsTheRealClient) {
    fake.setHandler([](const HttpRequest&) { return FakeHttpClient::finished(200); });
    fake.send(get("file:///etc/passwd"), done.callback());
    queue.drain();
    ASSERT_EQ(done.count(), 1u);
    EXPECT_EQ(done.responses[0].state, HttpState::ERROR);
    EXPECT_EQ(fake.sentCount(), 0u);
}

}  // namespace
