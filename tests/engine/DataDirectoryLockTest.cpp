#include "engine/platform/DataDirectoryLock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryLockTest, OneHolderAtATimeAndTheHolderIsNamed) {
    const fs::path dir = fs::temp_directory_path() / ("keno-lock-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine::DataDirectoryLock::Holder holder;
    std::string error;
    {
        auto lock = engine::DataDirectoryLock::acquire(dir, holder, error);
        ASSERT_TRUE(lock) << error;
        // A second open of the same file is a second holder, even in this process.
        EXPECT_FALSE(engine::DataDirectoryLock::acquire(dir, holder, error));
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(holder.pid, ::getpid());
    }
    EXPECT_TRUE(engine::DataDirectoryLock::acquire(dir, holder, error)) << error;

    // A directory the lock file cannot be made in is an error, not "someone else holds it".
    EXPECT_FALSE(engine::DataDirectoryLock::acquire(dir / "missing", holder, error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

}  // namespace
