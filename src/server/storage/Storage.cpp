/*
 * Chooses the database backend by the URL's prefix and turns a StorageError into a null result
 * with a message. The base class's push relay operations are defined here too, and they throw
 * until a backend overrides them.
 */
#include "server/storage/Storage.h"

#include "server/Redact.h"
#include "server/storage/PostgresStorage.h"
#include "server/storage/SqliteStorage.h"

namespace server {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix just compares unequal, since compare() clamps the length.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::unique_ptr<Storage> openStorage(const std::string& url, std::string& error,
                                     const StorageOptions& options) {
    error.clear();
    try {
        if (startsWith(url, "sqlite:")) {
            // Drops the 7 characters of "sqlite:", so "sqlite::memory:" gives ":memory:" and a
            // bare "sqlite:" gives the empty path that open() refuses.
            return SqliteStorage::open(url.substr(7), options);
        }
        if (startsWith(url, "postgresql://") || startsWith(url, "postgres://")) {
            return PostgresStorage::open(url, options);
        }
        // The URL may hold a password: it is not repeated back.
        error = "unknown database URL: expected sqlite:PATH or postgresql://...";
    } catch (const StorageError& e) {
        // Only StorageError becomes text; other exceptions reach the caller.
        error = redactConnectionStrings(e.what());
    }
    return nullptr;
}

}  // namespace server

namespace server {

namespace {
// [[noreturn]] lets the value-returning defaults below end without a return statement.
[[noreturn]] void noRelay() {
    throw StorageError("this storage has no push relay");
}
}  // namespace

std::string Storage::registerPushDevice(const std::string&, const std::string&) { noRelay(); }
PushEnqueueResult Storage::enqueuePush(const std::string&, const std::string&, int, long long, long long*) {
    noRelay();
}
std::vector<PushMessage> Storage::fetchPush(const std::string&, long long, long long, int) { noRelay(); }
void Storage::ackPush(const std::string&, long long, long long) { noRelay(); }
std::vector<PushMessage> Storage::listPush(const std::optional<std::string>&, int) { noRelay(); }
std::vector<std::string> Storage::listPushDevices() { noRelay(); }
bool Storage::grantRewardedUpdate(const std::string&, long long, const std::string&, long long) { noRelay(); }

}  // namespace server
