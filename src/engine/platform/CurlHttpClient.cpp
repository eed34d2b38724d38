/*
 * Runs a client's HTTP transfers on one worker thread. startTransfer and cancelTransfer only add
 * to lists under a mutex and wake the worker, whose run loop takes the lists, starts or drops
 * transfers and lets libcurl move the data. collectFinished turns each finished transfer into an
 * HttpResponse and passes it to the owner's complete. While the thread runs, curl_multi_wakeup is
 * the only call other threads make on the multi handle.
 */
#include "engine/platform/CurlHttpClient.h"

#include "engine/Log.h"
#include "engine/Version.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

// curl_global_init must run before other libcurl use; call_once keeps clients built on different
// threads from running it twice. A failure is only logged.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) Log::error("http: curl_global_init failed: {}", curl_easy_strerror(rc));
    });
}

// To libcurl a timeout of 0 means its default or no limit, so a tiny positive time must not round
// down to it: 0.0004 s rounds to 0 ms and becomes 1. Zero, negative and NaN seconds do give 0, NaN
// because the comparison is negated.
long toMilliseconds(double seconds) {
    if (!(seconds > 0.0)) return 0;
    long ms = std::lround(seconds * 1000.0);
    return ms > 0 ? ms : 1;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// For the log: scheme, host and path only. Query strings and user info can carry credentials.
std::string describeUrl(std::string_view url) {
    std::size_t cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    std::size_t authority = url.find("://");
    if (authority == std::string_view::npos) return std::string(url);
    authority += 3;
    std::size_t pathStart = url.find('/', authority);
    std::size_t at = url.substr(0, pathStart).find('@', authority);
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

}  // namespace

// Shared between the calling threads and the worker: incoming, cancels and stopping are guarded by
// mutex.
struct CurlHttpClient::Worker {
    struct Queued {
        RequestId id;
        HttpRequest request;
    };

    // Everything one transfer needs until it ends. libcurl keeps pointers to the body, the error
    // buffer, the header list and the Transfer itself, so it lives on the heap and must not move
    // once configured.
    struct Transfer {
        RequestId id = 0;
        HttpRequest request;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpResponse response;
        char errorBuffer[CURL_ERROR_SIZE] = {};

        ~Transfer() {
            // The easy handle goes first because it still refers to the header list.
            if (easy) curl_easy_cleanup(easy);
            if (headerList) curl_slist_free_all(headerList);
        }
    };

    CurlHttpClient& owner;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<Queued> incoming;
    std::vector<RequestId> cancels;
    bool stopping = false;
    // Touched by the worker thread only.
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> active;
    std::thread thread;

    Worker(CurlHttpClient& client, int maxHostConnections) : owner(client) {
        initialiseCurlOnce();
        multi = curl_multi_init();
        if (!multi) throw std::runtime_error("curl_multi_init failed");
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxHostConnections));
        // Started last, since run uses the multi handle at once.
        thread = std::thread([this] { run(); });
    }

    // Sets stopping, wakes the worker from its poll and waits for it. run drops the remaining
    // transfers before it returns, so no easy handle is still attached when the multi handle is
    // freed.
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        if (thread.joinable()) thread.join();
        curl_multi_cleanup(multi);
    }

    void enqueue(RequestId id, HttpRequest request) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(Queued{id, std::move(request)});
        }
        // A wakeup sent while the worker is not polling makes its next poll return at once, so new
        // work does not wait out the timeout.
        curl_multi_wakeup(multi);
    }

    void cancel(RequestId id) {
        {
            std::lock_guard lock(mutex);
            cancels.push_back(id);
        }
        curl_multi_wakeup(multi);
    }

    void run() {
        for (;;) {
            std::vector<Queued> added;
            std::vector<RequestId> cancelled;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Swapping keeps the lock short; the curl calls below run without it, so enqueue
                // and cancel are not held up by them.
                added.swap(incoming);
                cancelled.swap(cancels);
            }
            // Additions go before cancellations: a request queued and cancelled between two rounds
            // is started and then dropped. The other way round, drop would find nothing and the
            // transfer would run on.
            for (Queued& q : added) begin(q.id, std::move(q.request));
            for (RequestId id : cancelled) drop(id);

            int running = 0;
            curl_multi_perform(multi, &running);
            collectFinished();
            // libcurl shortens the wait to its own next timeout; wakeups cut it short for new work.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        while (!active.empty()) drop(active.begin()->first);
    }

    // Sets up one transfer and hands it to libcurl. It enters active only once curl has accepted
    // it; on failure the caller gets an ERROR response and the Transfer frees its handles on
    // return.
    void begin(RequestId id, HttpRequest request) {
        auto transfer = std::make_unique<Transfer>();
        transfer->id = id;
        transfer->request = std::move(request);
        transfer->easy = curl_easy_init();
        if (!transfer->easy || !configure(*transfer)) {
            fail(id, "could not set up the transfer");
            return;
        }
        CURLMcode rc = curl_multi_add_handle(multi, transfer->easy);
        if (rc != CURLM_OK) {
            fail(id, curl_multi_strerror(rc));
            return;
        }
        active.emplace(id, std::move(transfer));
    }

    void fail(RequestId id, std::string message) {
        HttpResponse response;
        response.state = HttpState::ERROR;
        response.error = std::move(message);
        owner.complete(id, std::move(response));
    }

    // Translates the request into curl options. After the first option that fails, set skips the
    // rest and the result is false, which begin reports as a failed setup.
    bool configure(Transfer& t) {
        CURL* e = t.easy;
        const HttpRequest& r = t.request;
        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
        };

        set(CURLOPT_URL, r.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, 5L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROXY, r.proxy.c_str());
        set(CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(r.connectTimeoutSeconds));
        set(CURLOPT_TIMEOUT_MS, toMilliseconds(r.timeoutSeconds));
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_ERRORBUFFER, t.errorBuffer);
        set(CURLOPT_PRIVATE, static_cast<void*>(&t));
        set(CURLOPT_WRITEFUNCTION, &Worker::onBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
        set(CURLOPT_HEADERFUNCTION, &Worker::onHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&t));

        static const std::string userAgent = std::string("VelmoraKeno/") + kApplicationVersion;
        set(CURLOPT_USERAGENT, userAgent.c_str());

        bool hasExpect = false;
        for (const HttpHeader& h : r.headers) {
            // The comparison ignores case, so "expect" from the caller counts too and its value is
            // kept.
            if (curl_strequal(h.name.c_str(), "Expect")) hasExpect = true;
            // libcurl drops "Name:" lines without a value; "Name;" is its spelling of an empty header.
            std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
            // curl_slist_append returns null on failure and leaves the old list intact.
            // t.headerList keeps that list, so the Transfer's destructor can still free it.
            curl_slist* grown = curl_slist_append(t.headerList, line.c_str());
            if (!grown) return false;
            t.headerList = grown;
        }
        // Without this libcurl waits for "100 Continue" before large bodies, which most servers never send.
        if (!hasExpect) {
            curl_slist* grown = curl_slist_append(t.headerList, "Expect:");
            if (!grown) return false;
            t.headerList = grown;
        }
        set(CURLOPT_HTTPHEADER, t.headerList);

        // A GET with a body goes to the last branch, where it is sent like a POST under the method
        // name GET.
        if (r.method == "GET" && r.body.empty()) {
            set(CURLOPT_HTTPGET, 1L);
        } else if (r.method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else {
            if (r.method != "POST") set(CURLOPT_CUSTOMREQUEST, r.method.c_str());
            // POST, PUT and PATCH send a body even when it is empty, of size 0; a DELETE without
            // one sends only its method name.
            bool sendsBody =
                !r.body.empty() || r.method == "POST" || r.method == "PUT" || r.method == "PATCH";
            if (sendsBody) {
                set(CURLOPT_POST, 1L);
                set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                set(CURLOPT_POSTFIELDS, r.body.data());
            }
        }
        return ok;
    }

    // May be called many times for one response, so it appends. Returning fewer bytes than were
    // given would make libcurl abort the transfer.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        t->response.body.append(data, size * count);
        return size * count;
    }

    // Receives one header line per call and always reports it as fully used, even when it is
    // skipped, since a smaller count would abort the transfer.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        std::string_view content = trim(line);
        if (content.rfind("HTTP/", 0) == 0) {
            // A new status line: an interim (100) or redirect response came before; keep the last one only.
            t->response.headers.clear();
            return line.size();
        }
        if (content.empty()) return line.size();
        // A line that starts with a blank continues the header before it: "X: a" followed by " b"
        // gives X the value "a b".
        if ((line.front() == ' ' || line.front() == '\t') && !t->response.headers.empty()) {
            std::string& value = t->response.headers.back().value;
            value += ' ';
            value.append(content);
            return line.size();
        }
        std::size_t colon = content.find(':');
        if (colon == std::string_view::npos) return line.size();
        t->response.headers.push_back(HttpHeader{std::string(trim(content.substr(0, colon))),
                                                 std::string(trim(content.substr(colon + 1)))});
        return line.size();
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            // The result is copied out first because msg is no longer valid once drop removes the
            // handle.
            CURLcode result = msg->data.result;
            finish(*t, result);
            drop(t->id);
        }
    }

    // Builds the response and hands it to the owner. An HTTP error such as 404 is still FINISHED
    // with its status code; only a failure in curl itself gives TIMED_OUT or ERROR, and then a
    // partly received body is discarded.
    void finish(Transfer& t, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        HttpResponse response = std::move(t.response);
        response.statusCode = static_cast<int>(status);
        if (result == CURLE_OK) {
            response.state = HttpState::FINISHED;
        } else {
            response.state = result == CURLE_OPERATION_TIMEDOUT ? HttpState::TIMED_OUT : HttpState::ERROR;
            response.body.clear();
            // The buffer holds curl's more detailed message, but curl may leave it empty; the
            // general text for the code then stands in.
            response.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(result);
        }
        Log::debug("http: {} {} -> {} {}", t.request.method, describeUrl(t.request.url),
                   toString(response.state), response.statusCode);
        owner.complete(t.id, std::move(response));
    }

    // Ends a transfer without telling the owner. An unknown id is ignored, as when a cancel
    // arrives after the transfer has finished. The handle must leave the multi handle before erase
    // frees it.
    void drop(RequestId id) {
        auto it = active.find(id);
        if (it == active.end()) return;
        curl_multi_remove_handle(multi, it->second->easy);
        active.erase(it);
    }
};

// A cap below 1 becomes 1, because libcurl reads 0 as no limit.
CurlHttpClient::CurlHttpClient(Dispatcher postToGameThread, int maxHostConnections)
    : HttpClient(std::move(postToGameThread)),
      _maxHostConnections(maxHostConnections > 0 ? maxHostConnections : 1) {
    _worker = std::make_unique<Worker>(*this, _maxHostConnections);
}

CurlHttpClient::~CurlHttpClient() {
    // Delivery is closed before the worker is joined; the join must happen while the base class
    // still exists, because the worker may be calling complete until then.
    closeDelivery();
    _worker.reset();
}

void CurlHttpClient::startTransfer(RequestId id, HttpRequest request) {
    _worker->enqueue(id, std::move(request));
}

void CurlHttpClient::cancelTransfer(RequestId id) { _worker->cancel(id); }

}  // namespace engine
