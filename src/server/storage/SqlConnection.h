#pragma once

#include "server/storage/Storage.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

enum class SqlDialect : int { SQLITE = 0, POSTGRES };

// A statement parameter. Always bound, never spliced into the SQL text.
struct SqlParam {
    enum class Type : int { TEXT = 0, INTEGER };

    Type type = Type::TEXT;
    std::optional<std::string> text;
    std::optional<long long> integer;

    static SqlParam ofText(std::string value) { return {Type::TEXT, std::move(value), std::nullopt}; }
    static SqlParam ofInteger(long long value) { return {Type::INTEGER, std::nullopt, value}; }
    static SqlParam ofText(const std::optional<std::string>& value) {
        return {Type::TEXT, value, std::nullopt};
    }
    static SqlParam ofInteger(const std::optional<long long>& value) {
        return {Type::INTEGER, std::nullopt, value};
    }
    bool isNull() const { return type == Type::TEXT ? !text.has_value() : !integer.has_value(); }
};

// Every value comes back as text (NULL as absent), whichever database produced it.
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlResult {
    std::vector<SqlRow> rows;
    // Rows inserted, updated or deleted by the statement.
    long long affected = 0;
};

class SqlError : public StorageError {
public:
    SqlError(const std::string& what, bool retryable) : StorageError(what), _retryable(retryable) {}
    // A lock or serialisation conflict with another connection: the whole transaction may be run again.
    bool retryable() const { return _retryable; }

private:
    bool _retryable;
};

// One database connection, used by one thread at a time (the pool hands it out).
class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    // Runs one statement whose parameters are written $1, $2, ... in both dialects.
    virtual SqlResult exec(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    // Starts a transaction that may write: SQLite takes the write lock at once (BEGIN IMMEDIATE) so a
    // read-modify-write never fails half-way on a lock upgrade.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // The link to the database is gone; the pool drops the connection instead of reusing it.
    virtual bool broken() const = 0;

    static long long toInteger(const std::optional<std::string>& value);

protected:
    // libpq reads text parameters up to the first NUL, so "victim\0x" would be stored as "victim";
    // such text is refused on both databases alike.
    static void refuseNulCharacters(const std::vector<SqlParam>& params);
};

}  // namespace server
