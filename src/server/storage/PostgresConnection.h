/*
 * Declares the libpq-backed SqlConnection: one object owns one connection from constructor to
 * destructor.
 */
#pragma once

#include "server/storage/SqlConnection.h"

#include <string>

// Declared here so that users of this header need not include libpq's.
struct pg_conn;

namespace server {

class PostgresConnection : public SqlConnection {
public:
    // `conninfo` is a libpq URI or keyword string; throws StorageError.
    explicit PostgresConnection(const std::string& conninfo);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    SqlResult exec(const std::string& sql, const std::vector<SqlParam>& params = {}) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool broken() const override;

private:
    // Closed by the destructor; a copy would close it twice.
    pg_conn* _conn = nullptr;
};

}  // namespace server
