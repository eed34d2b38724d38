/*
 * Plugs PostgreSQL into SqlStorage by handing it the dialect and a factory that opens connections.
 */
#include "server/storage/PostgresStorage.h"

#include "server/storage/PostgresConnection.h"

namespace server {

PostgresStorage::PostgresStorage(const std::string& conninfo, int poolSize)
    : SqlStorage(
          SqlDialect::POSTGRES, [conninfo] { return std::make_unique<PostgresConnection>(conninfo); },
          poolSize) {}

std::unique_ptr<PostgresStorage> PostgresStorage::open(const std::string& conninfo,
                                                       const StorageOptions& options) {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<PostgresStorage>(new PostgresStorage(conninfo, options.poolSize));
}

}  // namespace server
