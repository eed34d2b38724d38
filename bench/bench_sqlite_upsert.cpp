// The ceiling for keno-server's profile save on SQLite: nothing but a prepared upsert of the same 3 KB
// document into a table shaped like the server's profiles, one transaction per save, over as many
// devices as the load test uses, with the journal and sync settings the server opens its database with
// (WAL, synchronous=NORMAL). bench/server/run.sh runs it next to the HTTP figures.
//
//   bench_sqlite_upsert [--benchmark_min_time=S] ...   KENO_BENCH_PROFILE=FILE (default: a 3 KB text)
//                                                       KENO_BENCH_DEVICES=N (default 1000)
//                                                       KENO_BENCH_DIR=DIR (default: the temp folder)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::string profileDocument() {
    const std::string path = environment("KENO_BENCH_PROFILE", "");
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (in && !text.str().empty()) return text.str();
        throw std::runtime_error("cannot read " + path);
    }
    std::string document = "{\"plays\":1,\"filler\":\"";
    document.append(3000, 'x');
    document += "\"}";
    return document;
}

void check(sqlite3* db, int rc, const char* doing) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(doing) + ": " + sqlite3_errmsg(db));
}

void BM_SqliteProfileUpsert(benchmark::State& state) {
    const std::string document = profileDocument();
    const int devices = std::max(1, std::stoi(environment("KENO_BENCH_DEVICES", "1000")));
    std::string dir = environment("KENO_BENCH_DIR", fs::temp_directory_path().string()) + "/keno-upsert-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2((dir + "/upsert.db").c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          "open");
    check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), "journal");
    check(db, sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), "sync");
    check(db,
          sqlite3_exec(db,
                       "CREATE TABLE profiles (device TEXT PRIMARY KEY, document TEXT NOT NULL,"
                       " revision BIGINT NOT NULL, force_push INTEGER NOT NULL DEFAULT 0,"
                       " updated_at BIGINT NOT NULL)",
                       nullptr, nullptr, nullptr),
          "schema");
    sqlite3_stmt* upsert = nullptr;
    const char* sql =
        "INSERT INTO profiles (device, document, revision, force_push, updated_at) VALUES (?1, ?2, ?3, 0, ?4)"
        " ON CONFLICT (device) DO UPDATE SET document = excluded.document, revision = excluded.revision,"
        " updated_at = excluded.updated_at";
    check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr), "prepare");

    std::vector<std::string> names;
    for (int i = 0; i < devices; ++i) names.push_back("bench-" + std::to_string(i));
    long long revision = 0;
    int next = 0;
    for (auto _ : state) {
        const std::string& device = names[static_cast<std::size_t>(next)];
        next = (next + 1) % devices;
        const long long now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        sqlite3_bind_text(upsert, 1, device.data(), static_cast<int>(device.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, document.data(), static_cast<int>(document.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 3, ++revision);
        sqlite3_bind_int64(upsert, 4, now);
        check(db, sqlite3_step(upsert), "upsert");
        sqlite3_reset(upsert);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(document.size());
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_SqliteProfileUpsert)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
