#pragma once

#include "server/storage/SqlStorage.h"

#include <memory>
#include <string>

namespace server {

// The shared database for several server instances. Each instance keeps its own pool of connections;
// the rules hold across all of them through row locks and unique keys.
class PostgresStorage : public SqlStorage {
public:
    // `conninfo` is a libpq URI ("postgresql://user@host:port/db?...") or keyword string.
    static std::unique_ptr<PostgresStorage> open(const std::string& conninfo, const StorageOptions& options);

private:
    PostgresStorage(const std::string& conninfo, int poolSize);
};

}  // namespace server
