#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SqlitePreferences.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::MemoryPreferences;
using engine::Preferences;
using engine::SqlitePreferences;

// 2026-12-23T06:44:18Z
constexpr std::int64_t kStampMs = 1'798'008'258'000;
constexpr const char* kStamp = "20261223T064418Z";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "k" + std::to_string(i).
std::string numberedKey(std::size_t i) {
    std::string key = "k";
    key += std::to_string(i);
    return key;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// A temporary data directory, a fixed clock for the evidence names and the warnings logged meanwhile.
class PrefsDir : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "keno-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
        _previousSink = engine::Log::setSink([this](LogLevel level, std::string_view message) {
            if (level >= LogLevel::WARN) problems.emplace_back(message);
        });
    }
    void TearDown() override {
        engine::Log::setSink(std::move(_previousSink));
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    std::string dbPath() const { return (_dir / "prefs.db").string(); }
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(_dir)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path _dir;
    std::vector<std::string> problems;
    engine::ManualClock clock{kStampMs};
    engine::ScopedClock scopedClock{&clock};

  private:
    engine::Log::Sink _previousSink;
};

// The same behaviour is asked of every backend.
class PreferencesContractTest : public PrefsDir, public ::testing::WithParamInterface<const char*> {
  protected:
    std::unique_ptr<Preferences> open() {
        if (std::string(GetParam()) == "memory") return std::make_unique<MemoryPreferences>();
        return std::make_unique<SqlitePreferences>(dbPath());
    }
};

TEST_P(PreferencesContractTest, StoresIntsAndStringsOfEveryShape) {
    auto prefs = open();
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},
        {"unicode", "Zoë 🎱 ñ 中文"},
        {"looks like a number", "12"},
        {"large", std::string(4096, 'q') + "end"},
        {std::string("nul\0key", 7), std::string("a\0b", 3)},
        {"", "empty key"},
        {"ключ", "value"},
    };
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"negative", -1}, {"min", INT_MIN}, {"max", INT_MAX}};
    for (const auto& [key, value] : strings) prefs->setString(key, value);
    for (const auto& [key, value] : ints) prefs->setInt(key, value);

    for (const auto& [key, value] : strings) {
        EXPECT_TRUE(prefs->hasKey(key)) << key;
        EXPECT_EQ(prefs->getString(key, "default"), value) << key;
    }
    for (const auto& [key, value] : ints) EXPECT_EQ(prefs->getInt(key, 7), value) << key;
    EXPECT_FALSE(prefs->hasKey("missing"));
    EXPECT_EQ(prefs->getInt("missing"), 0);
    EXPECT_EQ(prefs->getInt("missing", 9), 9);
    EXPECT_EQ(prefs->getString("missing"), "");
    EXPECT_EQ(prefs->getString("missing", "d"), "d");
    EXPECT_TRUE(problems.empty());
}

TEST_P(PreferencesContractTest, LatestWriteDecidesTheTypeOfAKey) {
    auto prefs = open();
    prefs->setInt("coins", 500);
    EXPECT_EQ(prefs->getString("coins", "none"), "none");
    prefs->setString("coins", "500");
    EXPECT_EQ(prefs->getInt("coins", -1), -1);
    EXPECT_EQ(prefs->getString("coins"), "500");
    prefs->setInt("coins", 7);
    EXPECT_EQ(prefs->getInt("coins"), 7);
    EXPECT_TRUE(prefs->hasKey("coins"));
}

TEST_P(PreferencesContractTest, DeleteKeyAndDeleteAll) {
    auto prefs = open();
    prefs->setInt("a", 1);
    prefs->setString("b", "two");
    prefs->setInt("c", 3);
    prefs->deleteKey("a");
    prefs->deleteKey("never set");
    EXPECT_FALSE(prefs->hasKey("a"));
    EXPECT_EQ(prefs->getInt("a", 5), 5);
    EXPECT_TRUE(prefs->hasKey("b"));
    prefs->deleteAll();
    EXPECT_FALSE(prefs->hasKey("b"));
    EXPECT_FALSE(prefs->hasKey("c"));
    prefs->setInt("after", 1);
    prefs->save();
    EXPECT_EQ(prefs->getInt("after"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, PreferencesContractTest, ::testing::Values("memory", "sqlite"));

TEST(PreferencesInstanceTest, ScopedInstanceRestoresThePreviousStore) {
    MemoryPreferences outer;
    MemoryPreferences inner;
    Preferences::setInstance(&outer);
    {
        Preferences::ScopedInstance scoped(&inner);
        EXPECT_EQ(Preferences::instance(), &inner);
    }
    EXPECT_EQ(Preferences::instance(), &outer);
    Preferences::setInstance(nullptr);
    EXPECT_EQ(Preferences::instance(), nullptr);
}

using SqlitePreferencesTest = PrefsDir;

TEST_F(SqlitePreferencesTest, ValuesTypesAndDeletesSurviveReopening) {
    {
        SqlitePreferences prefs(dbPath());
        ASSERT_TRUE(prefs.isPersistent());
        prefs.setInt("gone", 1);
        prefs.deleteAll();
        prefs.setInt("coins", 1250);
        prefs.setString("name", "Zoë");
        prefs.setString("large", std::string(4096, 'z'));
        prefs.setString("number text", "42");
        prefs.setInt("deleted", 3);
        prefs.deleteKey("deleted");
        prefs.setString("retyped", "text");
        prefs.setInt("retyped", 9);
    }
    SqlitePreferences prefs(dbPath());
    EXPECT_EQ(prefs.getInt("coins"), 1250);
    EXPECT_EQ(prefs.getString("name"), "Zoë");
    EXPECT_TRUE(prefs.getString("large") == std::string(4096, 'z'));
    EXPECT_EQ(prefs.getString("number text"), "42");
    EXPECT_EQ(prefs.getInt("number text", -1), -1);
    EXPECT_EQ(prefs.getInt("retyped"), 9);
    EXPECT_FALSE(prefs.hasKey("deleted"));
    EXPECT_FALSE(prefs.hasKey("gone"));
    EXPECT_TRUE(problems.empty());
}

TEST_F(SqlitePreferencesTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> damage;
    };
    const Case cases[] = {
        {"random bytes",
         [](const std::string& path) {
             writeFile(path, randomBytes(8192, 1));
             writeFile(path + "-wal", randomBytes(1000, 2));
         }},
        {"truncated database",
         [](const std::string& path) {
             {
                 SqlitePreferences prefs(path);
                 for (int i = 0; i < 200; ++i) prefs.setString(numberedKey(i), std::string(3000, 'v'));
             }
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        {"someone else's database",
         [](const std::string& path) {
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs (id INTEGER PRIMARY KEY, payload BLOB)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(_dir);
        fs::create_directory(_dir);
        problems.clear();
        c.damage(dbPath());
        const std::string damaged = readFile(dbPath());
        const bool hadWal = fs::exists(dbPath() + "-wal");
        const std::string damagedWal = hadWal ? readFile(dbPath() + "-wal") : "";

        {
            SqlitePreferences prefs(dbPath());
            EXPECT_TRUE(prefs.isPersistent());
            EXPECT_FALSE(prefs.hasKey("k0"));
            prefs.setInt("fresh", 1);
        }
        ASSERT_EQ(problems.size(), 1u);
        const std::string evidence = std::string("prefs.db.corrupt-") + kStamp;
        EXPECT_NE(problems[0].find(evidence), std::string::npos) << problems[0];
        EXPECT_TRUE(readFile(_dir / evidence) == damaged);
        if (hadWal) {
            EXPECT_TRUE(readFile(_dir / (evidence + "-wal")) == damagedWal);
        }

        problems.clear();
        SqlitePreferences reopened(dbPath());
        EXPECT_EQ(reopened.getInt("fresh"), 1);
        EXPECT_TRUE(problems.empty());
    }
}

TEST_F(SqlitePreferencesTest, EarlierEvidenceIsNeverOverwritten) {
    const std::string first = randomBytes(4096, 3);
    const std::string second = randomBytes(4096, 4);
    writeFile(dbPath(), first);
    { SqlitePreferences prefs(dbPath()); }
    writeFile(dbPath(), second);
    { SqlitePreferences prefs(dbPath()); }

    const std::string evidence = std::string("prefs.db.corrupt-") + kStamp;
    EXPECT_EQ(filesStartingWith("prefs.db.corrupt-"), (std::vector<std::string>{evidence, evidence + "-1"}));
    EXPECT_TRUE(readFile(_dir / evidence) == first);
    EXPECT_TRUE(readFile(_dir / (evidence + "-1")) == second);
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(SqlitePreferencesTest, DamageFoundWhileRunningKeepsTheValuesHeldInMemory) {
    SqlitePreferences prefs(dbPath());
    for (int i = 0; i < 50; ++i) prefs.setString(numberedKey(i), std::string(500, 'a' + i % 26));
    prefs.setInt("coins", 900);

    // Another connection empties the journal so the store has to read the main file again, which is
    // then wrecked past its header page.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    std::string bytes = readFile(dbPath());
    ASSERT_GT(bytes.size(), 8192u);
    const std::string garbage = randomBytes(bytes.size() - 4096, 5);
    bytes.replace(4096, garbage.size(), garbage);
    writeFile(dbPath(), bytes);

    prefs.setInt("coins", 901);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(std::string("prefs.db.corrupt-") + kStamp), std::string::npos) << problems[0];
    EXPECT_TRUE(prefs.isPersistent());
    prefs.setString("later", "x");

    problems.clear();
    SqlitePreferences reopened(dbPath());
    EXPECT_EQ(reopened.getInt("coins"), 901);
    EXPECT_EQ(reopened.getString("k49"), std::string(500, 'a' + 49 % 26));
    EXPECT_EQ(reopened.getString("later"), "x");
    EXPECT_TRUE(problems.empty());
}

TEST_F(SqlitePreferencesTest, FileThatCannotBeOpenedFallsBackToMemory) {
    writeFile(_dir / "not-a-directory", "x");
    SqlitePreferences prefs((_dir / "not-a-directory" / "prefs.db").string());
    EXPECT_FALSE(prefs.isPersistent());
    prefs.setInt("coins", 5);
    prefs.setString("name", "kept for this run");
    prefs.save();
    EXPECT_EQ(prefs.getInt("coins"), 5);
    EXPECT_EQ(prefs.getString("name"), "kept for this run");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("in memory"), std::string::npos) << problems[0];
}

std::string killTestValue(int i) {
    return std::string(100 + (i * 37) % 4000, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

TEST_F(SqlitePreferencesTest, EveryWriteThatReturnedSurvivesKill9) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        SqlitePreferences prefs(dbPath());
        for (int i = 0; i < 10'000'000; ++i) {
            prefs.setString(numberedKey(i), killTestValue(i));
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
        _exit(0);
    }
    close(pipeFds[1]);

    // Kill once a good number of writes are known to have returned; whatever is still in the pipe
    // afterwards was reported before the kill and counts too.
    constexpr int kKillAfter = 300;
    std::vector<int> reported;
    bool killed = false;
    while (true) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (poll(&readable, 1, 60'000) <= 0) break;
        int index = 0;
        if (read(pipeFds[0], &index, sizeof index) != sizeof index) break;
        reported.push_back(index);
        if (!killed && reported.size() >= kKillAfter) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    if (!killed) kill(child, SIGKILL);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << "the writer stopped after " << reported.size() << " writes";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    SqlitePreferences prefs(dbPath());
    EXPECT_TRUE(prefs.isPersistent());
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (std::size_t i = 0; i < reported.size(); ++i) {
        ASSERT_EQ(reported[i], static_cast<int>(i));
        ASSERT_EQ(prefs.getString(numberedKey(i)), killTestValue(static_cast<int>(i))) << "k" << i;
    }
    // Writes happen one after another, so at most the one in flight may be there beyond the reports.
    EXPECT_FALSE(prefs.hasKey(numberedKey(reported.size() + 1)));
}


TEST_P(PreferencesContractTest, TransactionsNestAndReadsSeeTheirWritesAtOnce) {
    auto prefs = open();
    {
        Preferences::Transaction outer(prefs.get());
        prefs->setInt("coins", 500);
        {
            Preferences::Transaction inner(prefs.get());
            prefs->setString("ledger", "[\"order-1\"]");
            prefs->deleteKey("BonusSpinWheel");
        }
        EXPECT_TRUE(prefs->inTransaction()) << "an inner commit must not end the outer transaction";
        EXPECT_EQ(prefs->getInt("coins"), 500);
        EXPECT_EQ(prefs->getString("ledger"), "[\"order-1\"]");
    }
    EXPECT_FALSE(prefs->inTransaction());
    // A commit without a begin, and a transaction on no store at all, are harmless.
    prefs->commitTransaction();
    { Preferences::Transaction none(nullptr); }
    prefs.reset();
    auto reopened = open();
    if (std::string(GetParam()) != "memory") {
        EXPECT_EQ(reopened->getInt("coins"), 500);
        EXPECT_EQ(reopened->getString("ledger"), "[\"order-1\"]");
    }
}

// A group of writes is all there or all missing after a kill at any moment, and every group whose
// commit returned is there.
TEST_F(SqlitePreferencesTest, TransactionIsAllOrNothingUnderKill9) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        SqlitePreferences prefs(dbPath());
        for (int i = 0; i < 10'000'000; ++i) {
            {
                Preferences::Transaction transaction(&prefs);
                prefs.setString("a" + std::to_string(i), killTestValue(i));
                prefs.setInt("b" + std::to_string(i), i);
                prefs.setString("profile", killTestValue(i));
                prefs.setString("c" + std::to_string(i), killTestValue(i + 1));
            }
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::vector<int> reported;
    bool killed = false;
    while (true) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (poll(&readable, 1, 60'000) <= 0) break;
        int index = 0;
        if (read(pipeFds[0], &index, sizeof index) != sizeof index) break;
        reported.push_back(index);
        if (!killed && reported.size() >= 200) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    if (!killed) kill(child, SIGKILL);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(killed);

    SqlitePreferences prefs(dbPath());
    EXPECT_TRUE(problems.empty()) << problems.front();
    int last = -1;
    for (int i = 0; prefs.hasKey("a" + std::to_string(i)); ++i) last = i;
    ASSERT_GE(last + 1, static_cast<int>(reported.size()));
    EXPECT_LE(last + 1, static_cast<int>(reported.size()) + 1);
    for (int i = 0; i <= last; ++i) {
        ASSERT_EQ(prefs.getInt("b" + std::to_string(i), -1), i);
        ASSERT_EQ(prefs.getString("c" + std::to_string(i)), killTestValue(i + 1));
    }
    EXPECT_FALSE(prefs.hasKey("b" + std::to_string(last + 1)));
    EXPECT_EQ(prefs.getString("profile"), killTestValue(last));
}

}  // namespace
