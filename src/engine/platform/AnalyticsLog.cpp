/*
 * Turns each analytics or attribution call into one JSON line and appends it to the log file. The
 * public methods build a Json object and hand its text to append, which opens the file on first
 * use through open. A failed write closes the stream, so the next event goes through open again
 * and gets a fresh try. Purchases are checked on the spot with OpenSSL and the verdict is logged
 * with them. setAppId has to come before start for the start line to say "configured": true.
 */
#include "engine/platform/AnalyticsLog.h"

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Decodes padded Base64, or gives nullopt when the text is empty, is not a multiple of four long,
// or is refused by OpenSSL. Four characters make three bytes, so "TWE=" fills a 3-byte buffer, and
// its one '=' then cuts the result to the 2 bytes "Ma".
std::optional<std::string> decodeBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int size =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (size < 0) return std::nullopt;
    std::size_t length = static_cast<std::size_t>(size);
    // DecodeBlock counts the padding as zero bytes.
    if (text.size() >= 1 && text[text.size() - 1] == '=') --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --length;
    out.resize(length);
    return out;
}

// Absent values give an empty object here, but the callers test for them first: an event without
// values has no "parameters" key, while one with an empty map logs "parameters":{}.
Json parametersJson(const std::optional<std::map<std::string, std::string>>& values) {
    Json json = Json::object();
    if (values) {
        for (const auto& [key, value] : *values) json[key] = value;
    }
    return json;
}

}  // namespace

AnalyticsLog::AnalyticsLog(std::filesystem::path file) : _file(std::move(file)) {}

AnalyticsLog::~AnalyticsLog() {
    if (_stream != nullptr) std::fclose(_stream);
}

void AnalyticsLog::customEvent(const std::string& name,
                               const std::optional<AnalyticsService::Values>& values) {
    Json line = Json::object();
    line["name"] = name;
    if (values) line["parameters"] = parametersJson(values);
    line["utc"] = Clock::utcNow().toString();
    append(dumpJson(line));
}

// Keeps only whether an id was given, for start to report; an empty id turns the flag off again.
void AnalyticsLog::setAppId(const std::string& appId) {
    _appIdSet = !appId.empty();
}

void AnalyticsLog::start(const std::string& devKey) {
    Json line = Json::object();
    line["name"] = "attribution_start";
    line["kind"] = "attribution";
    // Whether the credentials were there; never the credentials.
    line["configured"] = _appIdSet && !devKey.empty();
    line["utc"] = Clock::utcNow().toString();
    append(dumpJson(line));
}

void AnalyticsLog::inAppEvent(const std::string& name,
                              const std::optional<AttributionService::Values>& values) {
    Json line = Json::object();
    line["name"] = name;
    line["kind"] = "conversion";
    if (values) line["parameters"] = parametersJson(values);
    line["utc"] = Clock::utcNow().toString();
    append(dumpJson(line));
}

// The check runs here, before the line is written, so the result is true whatever the verdict: a
// purchase found "invalid" is still logged, with that word under "validation". The key, the signed
// data and the signature stay out of the line.
bool AnalyticsLog::validateAndLogPurchase(const PurchaseValidation& purchase) {
    Json line = Json::object();
    line["name"] = "purchase";
    line["kind"] = "purchase";
    line["sku"] = purchase.sku;
    line["order"] = purchase.orderId;
    line["price"] = purchase.price;
    line["currency"] = purchase.currency;
    line["validation"] = verifySignature(purchase.publicKey, purchase.purchaseData, purchase.signature);
    line["utc"] = Clock::utcNow().toString();
    append(dumpJson(line));
    return true;
}

void AnalyticsLog::setUninstallToken(const std::string& token) {
    Json line = Json::object();
    line["name"] = "uninstall_token";
    line["kind"] = "attribution";
    // The token identifies the device to the push service; the log only notes that one was handed on.
    line["set"] = !token.empty();
    line["utc"] = Clock::utcNow().toString();
    append(dumpJson(line));
}

// Decodes the key, parses it and then checks the signature over the raw bytes of data. Both a key
// that is not Base64 and one that is not a DER public key give "bad-key"; a signature that does
// not decode gives plain "invalid".
std::string AnalyticsLog::verifySignature(const std::string& publicKeyBase64, const std::string& data,
                                          const std::string& signatureBase64) {
    if (publicKeyBase64.empty()) return "no-key";
    std::optional<std::string> der = decodeBase64(publicKeyBase64);
    if (!der) return "bad-key";
    // d2i_PUBKEY moves the pointer it is given past what it parsed, so it gets a separate cursor.
    // The key it returns belongs to this method and is freed at the end.
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der->data());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der->size()));
    if (key == nullptr) return "bad-key";
    std::optional<std::string> signature = decodeBase64(signatureBase64);
    bool valid = false;
    if (signature) {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // EVP_DigestVerify returns 1 only for a match, and 0 or a negative number otherwise, so
        // comparing with 1 keeps errors from counting as valid.
        valid = context != nullptr && EVP_DigestVerifyInit(context, nullptr, EVP_sha1(), nullptr, key) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature->data()),
                                 signature->size(), reinterpret_cast<const unsigned char*>(data.data()),
                                 data.size()) == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return valid ? "valid" : "invalid";
}

void AnalyticsLog::append(const std::string& text) {
    if (!open()) return;
    const std::string line = text + "\n";
    // One write per line, so a crash leaves at most a torn last line, never interleaved ones; the
    // uploader only ever takes lines that end in a newline.
    if (std::fwrite(line.data(), 1, line.size(), _stream) != line.size() || std::fflush(_stream) != 0) {
        // The reason is read before fclose, which may change errno. Clearing _stream makes the
        // next append reopen the file, and open then closes off any part of this line that reached
        // the disk. The event itself is lost.
        reportFailure(std::strerror(errno));
        std::fclose(_stream);
        _stream = nullptr;
    }
}

bool AnalyticsLog::open() {
    if (_stream != nullptr) return true;
    // A line a killed run left half-written is closed off, so the next one starts on its own line.
    bool tornTail = false;
    if (std::FILE* existing = std::fopen(_file.c_str(), "rb")) {
        // Seeking one byte back from the end fails on an empty file, which leaves tornTail false,
        // so a new log does not begin with a blank line.
        if (std::fseek(existing, -1, SEEK_END) == 0) tornTail = std::fgetc(existing) != '\n';
        std::fclose(existing);
    }
    _stream = std::fopen(_file.c_str(), "ab");
    if (_stream == nullptr) {
        reportFailure(std::strerror(errno));
        return false;
    }
    // The newline waits in the stream's buffer and goes out with the flush of the line that
    // follows.
    if (tornTail) std::fputc('\n', _stream);
    return true;
}

void AnalyticsLog::reportFailure(const std::string& what) {
    // The flag is never cleared, so an AnalyticsLog warns once in its lifetime, even if writing
    // recovers and fails again later.
    if (_failureReported) return;
    _failureReported = true;
    Log::warn("analytics: cannot write {}: {}; events are dropped until it can", _file.string(), what);
}

}  // namespace engine
