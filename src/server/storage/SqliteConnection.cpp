#include "server/storage/SqliteConnection.h"

#include "server/storage/StorageBudget.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace server {

namespace {

// Long enough to ride out another process's write transaction, short enough to answer a request.
constexpr int BUSY_TIMEOUT_MS = 5000;

// Waits for another connection's lock in short naps, up to the request's storage budget (or the fixed
// timeout outside a request), so a lock held elsewhere costs a request its budget and no more.
int waitForLock(void* connection, int attempt) {
    using Clock = StorageBudget::Clock;
    auto& startedAt = static_cast<SqliteConnection*>(connection)->busySince;
    if (attempt == 0) startedAt = Clock::now();
    auto limit = StorageBudget::deadline().value_or(startedAt + std::chrono::milliseconds(BUSY_TIMEOUT_MS));
    auto now = Clock::now();
    if (now >= limit) return 0;
    auto nap = std::min<Clock::duration>(std::chrono::milliseconds(std::min(1 + attempt, 20)), limit - now);
    std::this_thread::sleep_for(nap);
    return 1;
}

// "$1", "$2", ...: made once, not per bound value.
const std::string& parameterName(std::size_t index) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (int i = 1; i <= 32; ++i) made.push_back(fmt::format("${}", i));
        return made;
    }();
    if (index < names.size()) return names[index];
    thread_local std::string spare;
    spare = fmt::format("${}", index + 1);
    return spare;
}

bool isRetryable(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
    // One thread uses a connection at a time (the pool sees to it), so SQLite's own mutex is not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        sqlite3_close(_db);
        _db = nullptr;
        throw StorageError(fmt::format("cannot open the SQLite database: {}", message));
    }
    sqlite3_extended_result_codes(_db, 1);
    // SQLite quietly falls back to read-only on a write-protected file; every save would then fail.
    if (readOnly()) {
        sqlite3_close(_db);
        _db = nullptr;
        throw StorageError(fmt::format("the SQLite database {} is read-only", path));
    }
    sqlite3_busy_handler(_db, waitForLock, this);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        for (auto& [sql, statement] : _statements) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(_db);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, statement] : _statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(_db);
}

bool SqliteConnection::readOnly() const {
    return sqlite3_db_readonly(_db, "main") == 1;
}

void SqliteConnection::fail(int code, const char* doing) const {
    throw SqlError(fmt::format("SQLite {}: {}", doing, sqlite3_errmsg(_db)), isRetryable(code));
}

sqlite3_stmt* SqliteConnection::prepare(const std::string& sql) {
    auto found = _statements.find(sql);
    if (found != _statements.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT,
                                &statement, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, "prepare");
    }
    _statements.emplace(sql, statement);
    return statement;
}

SqlResult SqliteConnection::exec(const std::string& sql, const std::vector<SqlParam>& params) {
    refuseNulCharacters(params);
    sqlite3_stmt* statement = prepare(sql);
    // Leaves the statement clean for its next use whichever way this call ends.
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};

    for (std::size_t i = 0; i < params.size(); ++i) {
        // The same "$N" text works in both dialects; SQLite numbers named parameters by first
        // appearance, so the index is looked up by name.
        int index = sqlite3_bind_parameter_index(statement, parameterName(i).c_str());
        if (index == 0) {
            continue;
        }
        const SqlParam& param = params[i];
        int rc = SQLITE_OK;
        if (param.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else if (param.type == SqlParam::Type::INTEGER) {
            rc = sqlite3_bind_int64(statement, index, *param.integer);
        } else {
            // The parameters outlive the statement's run, and the bindings are cleared after it.
            rc = sqlite3_bind_text64(statement, index, param.text->data(), param.text->size(), SQLITE_STATIC,
                                     SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) {
            fail(rc, "bind");
        }
    }

    SqlResult result;
    int columns = sqlite3_column_count(statement);
    for (;;) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            fail(rc, "step");
        }
        SqlRow row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(
                    std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
            }
        }
        result.rows.push_back(std::move(row));
    }
    result.affected = sqlite3_stmt_readonly(statement) ? 0 : sqlite3_changes64(_db);
    return result;
}

void SqliteConnection::begin() {
    exec("BEGIN IMMEDIATE");
}

void SqliteConnection::commit() {
    exec("COMMIT");
}

void SqliteConnection::rollback() {
    if (!sqlite3_get_autocommit(_db)) {
        exec("ROLLBACK");
    }
}

}  // namespace server
