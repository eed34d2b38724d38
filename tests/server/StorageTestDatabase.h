#pragma once

#include "server/storage/PostgresConnection.h"
#include "server/storage/SqliteConnection.h"
#include "server/storage/Storage.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace storage_test {

// A database of its own for one test: a fresh SQLite file, or a fresh schema in the PostgreSQL
// database named by KENO_TEST_PG, dropped again afterwards. open() can be called more than once to
// get several Storage objects on the same data, as several server processes would have.
class TestDatabase {
public:
    static constexpr const char* SQLITE = "sqlite";
    static constexpr const char* POSTGRES = "postgres";

    static const char* postgresUrl() {
        const char* url = std::getenv("KENO_TEST_PG");
        return url && *url ? url : nullptr;
    }

    // Empty when the backend can run here; otherwise why not.
    static std::string unavailable(const std::string& backend) {
        if (backend == POSTGRES && !postgresUrl()) {
            return "KENO_TEST_PG is not set, so the PostgreSQL backend is not tested "
                   "(scripts/with-postgres starts a throwaway cluster and sets it)";
        }
        return "";
    }

    explicit TestDatabase(std::string backend) : _backend(std::move(backend)) {
        std::string name = uniqueName();
        if (_backend == SQLITE) {
            _dir = std::filesystem::temp_directory_path() / ("keno-storage-" + name);
            std::filesystem::create_directories(_dir);
            _url = "sqlite:" + (_dir / "keno.db").string();
        } else {
            _schema = name;
            std::string base = postgresUrl();
            // The schema name is made here from digits and letters, never taken from outside.
            server::PostgresConnection(base).exec("CREATE SCHEMA " + _schema);
            // The application name lets a test find its own connections among those of tests running beside
            // it.
            _url = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
                   _schema + "&application_name=" + _schema;
        }
    }

    ~TestDatabase() {
        std::error_code ignored;
        if (!_dir.empty()) {
            std::filesystem::remove_all(_dir, ignored);
        }
        if (!_schema.empty()) {
            try {
                server::PostgresConnection(postgresUrl()).exec("DROP SCHEMA " + _schema + " CASCADE");
            } catch (...) {
                // The cluster is thrown away with everything in it.
            }
        }
    }

    std::unique_ptr<server::Storage> open(int poolSize = 8) const {
        std::string error;
        auto storage = server::openStorage(_url, error, server::StorageOptions{poolSize});
        EXPECT_TRUE(storage) << error;
        return storage;
    }

    // A raw connection to the same database, for looking under the storage.
    std::unique_ptr<server::SqlConnection> connect() const {
        if (_backend == SQLITE) {
            return std::make_unique<server::SqliteConnection>(_url.substr(7));
        }
        return std::make_unique<server::PostgresConnection>(_url);
    }

    const std::string& url() const { return _url; }
    bool isPostgres() const { return _backend == POSTGRES; }

    static std::string uniqueName() {
        static std::atomic<int> counter{0};
        static const unsigned salt = std::random_device{}();
        return "t" + std::to_string(::getpid()) + "_" + std::to_string(salt % 100000) + "_" +
               std::to_string(counter++);
    }

private:
    std::string _backend;
    std::filesystem::path _dir;
    std::string _schema;
    std::string _url;
};

class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why = TestDatabase::unavailable(GetParam());
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        _database = std::make_unique<TestDatabase>(GetParam());
        _storage = _database->open(16);
        ASSERT_TRUE(_storage);
    }

    server::Storage& storage() { return *_storage; }
    TestDatabase& database() { return *_database; }

    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<server::Storage> _storage;
};

inline server::SecretHash hashOf(std::uint8_t seed) {
    server::SecretHash hash{};
    for (std::size_t i = 0; i < hash.size(); ++i) {
        hash[i] = static_cast<std::uint8_t>(seed * 31 + i);
    }
    return hash;
}

}  // namespace storage_test
