#include "engine/platform/SqlitePreferences.h"

#include "engine/Clock.h"
#include "engine/Log.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// The value column has no declared type, so SQLite keeps each value's storage class as written: an
// int stays INTEGER and the string "12" stays TEXT. That is how a key remembers its type.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";

// Long enough to ride out another process briefly holding the file, short enough not to freeze a frame
// for long.
constexpr int kBusyTimeoutMs = 2000;

bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string utcStamp() {
    CalendarTime now = Clock::utcNow().calendar();
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", now.year, now.month, now.day, now.hour, now.minute,
                       now.second);
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Runs a statement to completion; `firstValue` receives the first column of the first row.
int runSql(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (first && firstValue) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            *firstValue = text ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

SqlitePreferences::SqlitePreferences(std::string path) : _path(std::move(path)) {
    std::string reason;
    OpenResult result = openDatabase(&reason);
    if (result == OpenResult::OK) result = loadValues(&reason);
    if (result != OpenResult::OK) startOverAfterOpenFailure(result, reason);
}

SqlitePreferences::~SqlitePreferences() {
    closeDatabase();
}

std::string SqlitePreferences::lastError() const {
    return _db ? sqlite3_errmsg(_db) : "no database";
}

SqlitePreferences::OpenResult SqlitePreferences::openDatabase(std::string* reason) {
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        *reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        return OpenResult::FAILED;
    }
    if (sqlite3_db_readonly(_db, "main") == 1) {
        *reason = "the file is read-only";
        return OpenResult::FAILED;
    }
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);

    auto failed = [&](int code, bool foreignIfError) {
        *reason = lastError();
        bool unreadable = isDamage(code) || (foreignIfError && (code & 0xff) == SQLITE_ERROR);
        return unreadable ? OpenResult::UNREADABLE : OpenResult::FAILED;
    };

    // Everything up to the journal switch only reads an existing file, so one that turns out not to be
    // ours is moved aside exactly as it was found.
    std::string check;
    if ((rc = runSql(_db, "PRAGMA quick_check(1)", &check)) != SQLITE_OK) return failed(rc, false);
    if (check != "ok") {
        *reason = "integrity check: " + check;
        return OpenResult::UNREADABLE;
    }
    // A prefs table of some other shape means the file is not ours to read.
    if ((rc = runSql(_db, kCreateTable)) != SQLITE_OK) return failed(rc, true);
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {kUpsert, &_upsert}, {kDelete, &_delete}, {kDeleteAll, &_deleteAll}};
    for (auto [sql, statement] : statements) {
        rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) return failed(rc, true);
    }
    if ((rc = runSql(_db, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return failed(rc, false);
    if ((rc = runSql(_db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return failed(rc, false);
    return OpenResult::OK;
}

SqlitePreferences::OpenResult SqlitePreferences::loadValues(std::string* reason) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(_db, kSelectAll, -1, &select, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            std::string key(keyText ? keyText : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            switch (sqlite3_column_type(select, 1)) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 value = sqlite3_column_int64(select, 1);
                    if (value >= INT_MIN && value <= INT_MAX) _values.set(key, static_cast<int>(value));
                    break;
                }
                case SQLITE_TEXT: {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                    _values.set(key, std::string(text ? text : "",
                                                 static_cast<std::size_t>(sqlite3_column_bytes(select, 1))));
                    break;
                }
                default:
                    // Nothing this class writes; another tool's row is not worth failing the open over.
                    break;
            }
        }
    }
    sqlite3_finalize(select);
    if (rc == SQLITE_DONE) return OpenResult::OK;
    *reason = lastError();
    _values.deleteAll();
    return isDamage(rc) || (rc & 0xff) == SQLITE_ERROR ? OpenResult::UNREADABLE : OpenResult::FAILED;
}

void SqlitePreferences::closeDatabase() {
    for (sqlite3_stmt** statement : {&_upsert, &_delete, &_deleteAll}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (_db) sqlite3_close(_db);
    _db = nullptr;
    _sqlTransactionOpen = false;
}

bool SqlitePreferences::moveAside(std::string* movedTo, std::string* reason) {
    if (_db) {
        // Closing would otherwise checkpoint the journal into the damaged file and delete it, altering
        // exactly what someone will want to look at.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    closeDatabase();

    const std::string base = _path + ".corrupt-" + utcStamp();
    std::string target = base;
    for (int counter = 1; pathExists(target) || pathExists(target + "-wal") || pathExists(target + "-shm");
         ++counter) {
        if (counter > 9999) {
            *reason = "too many earlier copies named " + base;
            return false;
        }
        target = base + "-" + std::to_string(counter);
    }

    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = _path + suffix;
        if (!pathExists(from)) continue;
        std::error_code ec;
        std::filesystem::rename(from, target + suffix, ec);
        if (ec) {
            // A journal left behind would be replayed into the fresh file, so stop here rather than
            // start a new store next to it.
            *reason = "cannot rename " + from + ": " + ec.message();
            return false;
        }
    }
    *movedTo = target;
    return true;
}

bool SqlitePreferences::moveAsideAndReopen(std::string_view state, const std::string& reason,
                                           std::string* movedTo) {
    std::string moveError;
    if (!moveAside(movedTo, &moveError)) {
        Log::error(
            "preferences file {} is {} ({}) and cannot be moved aside ({}); keeping preferences in memory "
            "for this run",
            _path, state, reason, moveError);
        return false;
    }
    std::string reopenError;
    if (openDatabase(&reopenError) != OpenResult::OK) {
        closeDatabase();
        Log::error(
            "preferences file {} was {} ({}); moved it to {} but cannot start a new one ({}); keeping "
            "preferences in memory for this run",
            _path, state, reason, *movedTo, reopenError);
        return false;
    }
    return true;
}

void SqlitePreferences::startOverAfterOpenFailure(OpenResult result, const std::string& reason) {
    _values.deleteAll();
    if (result == OpenResult::FAILED) {
        closeDatabase();
        Log::error("cannot open preferences file {} ({}); keeping preferences in memory for this run", _path,
                   reason);
        return;
    }
    std::string movedTo;
    if (!moveAsideAndReopen("unreadable", reason, &movedTo)) return;
    Log::warn("preferences file {} was unreadable ({}); moved it to {} and started empty", _path, reason,
              movedTo);
}

void SqlitePreferences::recoverFromDamage(const std::string& reason) {
    // Whatever the open transaction had written goes with the closed file; the rewrite below puts it
    // back from memory, and the transaction carries on in the new file.
    const bool reopenTransaction = _transactionDepth > 0;
    _sqlTransactionOpen = false;
    recoverFromDamageOutsideTransaction(reason);
    if (reopenTransaction) openSqlTransaction();
}

void SqlitePreferences::openSqlTransaction() {
    if (!_db || _sqlTransactionOpen) return;
    int rc = runSql(_db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        _sqlTransactionOpen = true;
        return;
    }
    if (!_writesFailing) {
        Log::error("cannot start a transaction on {} ({}); its writes are saved one by one", _path,
                   lastError());
    }
    _writesFailing = true;
}

void SqlitePreferences::beginTransaction() {
    if (_transactionDepth++ == 0) openSqlTransaction();
}

void SqlitePreferences::commitTransaction() {
    if (_transactionDepth == 0) return;
    if (--_transactionDepth > 0) return;
    if (!_db || !_sqlTransactionOpen) return;
    _sqlTransactionOpen = false;
    int rc = runSql(_db, "COMMIT");
    if (rc == SQLITE_OK) return;
    const std::string error = lastError();
    if (isDamage(rc)) {
        runSql(_db, "ROLLBACK");
        recoverFromDamageOutsideTransaction(error);
        return;
    }
    runSql(_db, "ROLLBACK");
    if (!_writesFailing) {
        Log::error("cannot save a group of preferences to {} ({}); keeping them in memory for this run", _path,
                   error);
    }
    _writesFailing = true;
}

void SqlitePreferences::recoverFromDamageOutsideTransaction(const std::string& reason) {
    std::string movedTo;
    if (!moveAsideAndReopen("damaged", reason, &movedTo)) return;
    // Everything in memory came from the file while it still passed its check, or from writes since,
    // so it is the best copy of the player's data there is: put it into the new file.
    int rc = runSql(_db, "BEGIN");
    for (const auto& [key, value] : _values.values()) {
        if (rc != SQLITE_OK) break;
        rc = step(_upsert, &key, &value);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = runSql(_db, "COMMIT");
    if (rc != SQLITE_OK) {
        std::string writeError = lastError();
        closeDatabase();
        Log::error(
            "preferences file {} was damaged ({}); moved it to {} but cannot write a new one ({}); "
            "keeping preferences in memory for this run",
            _path, reason, movedTo, writeError);
        return;
    }
    Log::warn("preferences file {} was damaged ({}); moved it to {} and rewrote {} values from memory", _path,
              reason, movedTo, _values.size());
}

int SqlitePreferences::step(sqlite3_stmt* statement, const std::string* key,
                            const MemoryPreferences::Value* value) {
    sqlite3_reset(statement);
    if (key) sqlite3_bind_text64(statement, 1, key->data(), key->size(), SQLITE_STATIC, SQLITE_UTF8);
    if (value) {
        if (const int* number = std::get_if<int>(value)) {
            sqlite3_bind_int(statement, 2, *number);
        } else {
            const std::string& text = std::get<std::string>(*value);
            sqlite3_bind_text64(statement, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
    }
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    // The bindings point into the caller's strings.
    sqlite3_clear_bindings(statement);
    return rc;
}

void SqlitePreferences::write(sqlite3_stmt* statement, const std::string* key,
                              const MemoryPreferences::Value* value) {
    if (!_db) return;
    int rc = step(statement, key, value);
    if (rc == SQLITE_DONE) {
        _writesFailing = false;
        return;
    }
    if (isDamage(rc)) {
        // The memory copy already holds this write, and recovery rewrites all of it.
        recoverFromDamage(lastError());
        return;
    }
    if (!_writesFailing) {
        Log::error("cannot save preference '{}' to {} ({}); keeping it in memory for this run",
                   key ? *key : std::string("*"), _path, lastError());
    }
    _writesFailing = true;
}

int SqlitePreferences::getInt(const std::string& key, int defaultValue) {
    return _values.getInt(key, defaultValue);
}

void SqlitePreferences::setInt(const std::string& key, int value) {
    _values.setInt(key, value);
    MemoryPreferences::Value stored = value;
    write(_upsert, &key, &stored);
}

std::string SqlitePreferences::getString(const std::string& key, const std::string& defaultValue) {
    return _values.getString(key, defaultValue);
}

void SqlitePreferences::setString(const std::string& key, const std::string& value) {
    _values.setString(key, value);
    // Bind the copy held in memory rather than copying a possibly large value once more.
    write(_upsert, &key, &_values.values().at(key));
}

bool SqlitePreferences::hasKey(const std::string& key) {
    return _values.hasKey(key);
}

void SqlitePreferences::deleteKey(const std::string& key) {
    _values.deleteKey(key);
    write(_delete, &key, nullptr);
}

void SqlitePreferences::deleteAll() {
    _values.deleteAll();
    write(_deleteAll, nullptr, nullptr);
}

void SqlitePreferences::save() {
    // A checkpoint cannot take uncommitted pages; the commit at the end of the transaction will do.
    if (!_db || _sqlTransactionOpen) return;
    int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (isDamage(rc)) recoverFromDamage(lastError());
}

}  // namespace engine
