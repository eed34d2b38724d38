#pragma once

#include "server/storage/SqlConnection.h"

#include <chrono>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteConnection : public SqlConnection {
public:
    // Opens (creating) the file in WAL mode; throws StorageError.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlResult exec(const std::string& sql, const std::vector<SqlParam>& params = {}) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool broken() const override { return false; }
    // SQLite opened the file read-only because it may not be written.
    bool readOnly() const;

    // When the current wait for another connection's lock began.
    std::chrono::steady_clock::time_point busySince;

private:
    sqlite3_stmt* prepare(const std::string& sql);
    [[noreturn]] void fail(int code, const char* doing) const;

    sqlite3* _db = nullptr;
    // Statements are prepared once per connection and reused.
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace server
