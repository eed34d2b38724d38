/*
 * Supplies the shared SQL storage with the SQLite dialect, a factory for its connections and a
 * pool size.
 */
#include "server/storage/SqliteStorage.h"

#include "server/storage/SqliteConnection.h"

namespace server {

// Each SQLite connection to ":memory:" gets its own database, so the pool is held to one.
SqliteStorage::SqliteStorage(const std::string& path, int poolSize)
    : SqlStorage(
          SqlDialect::SQLITE, [path] { return std::make_unique<SqliteConnection>(path); },
          path == ":memory:" ? 1 : poolSize) {}

std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, const StorageOptions& options) {
    if (path.empty()) {
        throw StorageError("the SQLite database path is empty");
    }
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(path, options.poolSize));
}

}  // namespace server
