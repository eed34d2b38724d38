#pragma once

#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Preferences kept in one SQLite file, normally <dataDir>/prefs.db. Each write is its own transaction
// in WAL mode with synchronous=NORMAL, so a value whose setter returned survives the process being
// killed (not a power cut). Reads are served from a copy loaded at open.
//
// A damaged or foreign file never stops the game: it is moved aside as <path>.corrupt-<UTC time>
// (a -wal/-shm beside it becomes <path>.corrupt-<UTC time>-wal/-shm, so SQLite still pairs them when
// someone opens the evidence) and the store starts empty. If the file cannot be used at all, values
// are kept in memory for this run. Either way exactly one line is logged.
class SqlitePreferences final : public Preferences {
  public:
    explicit SqlitePreferences(std::string path);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    int getInt(const std::string& key, int defaultValue = 0) override;
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& defaultValue = "") override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    // Checkpoints the journal into the main file, which also makes earlier writes survive a power cut.
    void save() override;
    void beginTransaction() override;
    void commitTransaction() override;
    bool inTransaction() const override { return _transactionDepth > 0; }

    // False when values only live in memory because the file could not be used.
    bool isPersistent() const { return _db != nullptr; }
    const std::string& path() const { return _path; }

  private:
    enum class OpenResult : int { OK = 0, UNREADABLE, FAILED };

    OpenResult openDatabase(std::string* reason);
    OpenResult loadValues(std::string* reason);
    void closeDatabase();
    // Closes the file and renames it (and its journal files) out of the way; false if it stays put.
    bool moveAside(std::string* movedTo, std::string* reason);
    // Moves the file aside and opens a fresh one in its place; on failure logs why (the file being
    // `state`, "unreadable" or "damaged") and leaves the preferences in memory only.
    bool moveAsideAndReopen(std::string_view state, const std::string& reason, std::string* movedTo);
    void startOverAfterOpenFailure(OpenResult result, const std::string& reason);
    void recoverFromDamage(const std::string& reason);
    void recoverFromDamageOutsideTransaction(const std::string& reason);
    void openSqlTransaction();
    void write(sqlite3_stmt* statement, const std::string* key, const MemoryPreferences::Value* value);
    int step(sqlite3_stmt* statement, const std::string* key, const MemoryPreferences::Value* value);
    std::string lastError() const;

    std::string _path;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    MemoryPreferences _values;
    // A full disk would otherwise log on every write; one line per run of failures is enough.
    bool _writesFailing = false;
    // Nesting depth of open transactions; SQL BEGIN/COMMIT only at the outermost level.
    int _transactionDepth = 0;
    // Whether this connection currently holds an open SQL transaction (a recovery mid-transaction
    // reopens the file and has to begin again).
    bool _sqlTransactionOpen = false;
};

}  // namespace engine
