#pragma once

#include "server/storage/SqlStorage.h"

#include <memory>
#include <string>

namespace server {

// The embedded database: one file in WAL mode, readers never wait for the writer, and every
// read-modify-write takes the write lock up front. Several server processes may share the file.
class SqliteStorage : public SqlStorage {
public:
    // `path` ":memory:" gives a private database that lives as long as this object (one connection).
    static std::unique_ptr<SqliteStorage> open(const std::string& path, const StorageOptions& options);

private:
    SqliteStorage(const std::string& path, int poolSize);
};

}  // namespace server
