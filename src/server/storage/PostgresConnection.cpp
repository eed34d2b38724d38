#include "server/storage/PostgresConnection.h"

#include "server/Redact.h"
#include "server/storage/StorageBudget.h"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace server {

namespace {

// Type OIDs from pg_type, so that a parameter's type never depends on how the server guesses it.
constexpr Oid INT8_OID = 20;
constexpr Oid TEXT_OID = 25;

void ignoreNotice(void*, const char*) {}

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// Serialisation failures and deadlocks are the database telling us to run the transaction again.
bool isRetryable(const char* sqlState) {
    std::string state = sqlState ? sqlState : "";
    // 55P03: lock_timeout, the request's storage budget ran out waiting for a lock.
    return state == "40001" || state == "40P01" || state == "55P03";
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& conninfo) {
    _conn = PQconnectdb(conninfo.c_str());
    if (!_conn || PQstatus(_conn) != CONNECTION_OK) {
        // libpq quotes a malformed URL whole, password and all.
        std::string message =
            redactConnectionStrings(_conn ? trimmed(PQerrorMessage(_conn)) : std::string("out of memory"));
        PQfinish(_conn);
        _conn = nullptr;
        throw StorageError(fmt::format("cannot connect to PostgreSQL: {}", message));
    }
    // "relation already exists, skipping" and the like would otherwise go to stderr.
    PQsetNoticeProcessor(_conn, ignoreNotice, nullptr);
    if (PQsetClientEncoding(_conn, "UTF8") != 0) {
        std::string message = trimmed(PQerrorMessage(_conn));
        PQfinish(_conn);
        _conn = nullptr;
        throw StorageError(fmt::format("PostgreSQL refused UTF8: {}", message));
    }
}

PostgresConnection::~PostgresConnection() {
    PQfinish(_conn);
}

bool PostgresConnection::broken() const {
    return PQstatus(_conn) != CONNECTION_OK;
}

SqlResult PostgresConnection::exec(const std::string& sql, const std::vector<SqlParam>& params) {
    refuseNulCharacters(params);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<Oid> types(params.size(), TEXT_OID);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const SqlParam& param = params[i];
        types[i] = param.type == SqlParam::Type::INTEGER ? INT8_OID : TEXT_OID;
        if (param.isNull()) {
            continue;
        }
        texts[i] = param.type == SqlParam::Type::INTEGER ? std::to_string(*param.integer) : *param.text;
        values[i] = texts[i].c_str();
    }

    std::unique_ptr<PGresult, decltype(&PQclear)> res(
        PQexecParams(_conn, sql.c_str(), static_cast<int>(params.size()), types.data(), values.data(),
                     nullptr, nullptr, 0),
        &PQclear);
    ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        if (!res) {
            throw SqlError(fmt::format("PostgreSQL: {}", trimmed(PQerrorMessage(_conn))), false);
        }
        // Only the primary message: the detail line can quote the values of the row, which are players' data.
        const char* state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY);
        std::string message = primary ? primary : trimmed(PQerrorMessage(_conn));
        throw SqlError(fmt::format("PostgreSQL {}: {}", state ? state : "error", message),
                       isRetryable(state));
    }

    SqlResult result;
    int rows = PQntuples(res.get());
    int columns = PQnfields(res.get());
    result.rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        SqlRow row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(res.get(), r, c)) {
                row.emplace_back(std::nullopt);
            } else {
                row.emplace_back(std::string(PQgetvalue(res.get(), r, c),
                                             static_cast<std::size_t>(PQgetlength(res.get(), r, c))));
            }
        }
        result.rows.push_back(std::move(row));
    }
    const char* tuples = PQcmdTuples(res.get());
    result.affected = tuples && *tuples ? std::stoll(tuples) : 0;
    return result;
}

void PostgresConnection::begin() {
    // READ COMMITTED: every read-modify-write locks what it reads (FOR UPDATE) or relies on a unique
    // key (ON CONFLICT), which holds across connections and processes.
    // A lock held by another server costs this request its storage budget and no more; the number is
    // ours, never outside text. One round trip for both statements.
    auto budget = StorageBudget::remaining(std::chrono::milliseconds(0));
    if (!StorageBudget::deadline()) {
        exec("BEGIN ISOLATION LEVEL READ COMMITTED");
        return;
    }
    std::string sql = fmt::format("BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = {}",
                                  std::max<long long>(1, budget.count()));
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(_conn, sql.c_str()), &PQclear);
    if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK) {
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        throw SqlError(fmt::format("PostgreSQL {}: {}", state ? state : "error", trimmed(PQerrorMessage(_conn))),
                       isRetryable(state));
    }
}

void PostgresConnection::commit() {
    exec("COMMIT");
}

void PostgresConnection::rollback() {
    if (PQtransactionStatus(_conn) != PQTRANS_IDLE && !broken()) {
        exec("ROLLBACK");
    }
}

}  // namespace server
