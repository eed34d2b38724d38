#pragma once

// Starts the keno program as a child process for the end-to-end suites and reads what it leaves
// behind (summary, rounds log, save log, the preference store).

#include "engine/Json.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace autoplay {

namespace fs = std::filesystem;

// The program sits in its own folder in some build layouts and directly in apps/ in others.
inline std::string kenoBinary() {
    const std::string nested = KENO_BIN_DIR "/keno/keno";
    struct stat info {};
    if (::stat(nested.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return nested;
    return KENO_BIN_DIR "/keno";
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whole JSON lines; a line that does not read (cut off by a kill) ends the list.
inline std::vector<engine::Json> readJsonLines(const fs::path& path) {
    std::vector<engine::Json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::optional<engine::Json> json = engine::parseJson(line);
        if (!json) break;
        lines.push_back(std::move(*json));
    }
    return lines;
}

struct Exit {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string stderrText;
};

// One run of keno; stderr goes to a file so a failing test can show it.
class KenoProcess {
public:
    KenoProcess() = default;
    KenoProcess(const KenoProcess&) = delete;
    KenoProcess& operator=(const KenoProcess&) = delete;
    ~KenoProcess() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
    }

    bool start(const std::vector<std::string>& arguments, const fs::path& stderrFile) {
        _stderrFile = stderrFile;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string binary = kenoBinary();
        std::vector<std::string> args = {binary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) _pid = -1;
        return spawned == 0;
    }

    void signal(int sig) {
        if (_pid > 0) ::kill(_pid, sig);
    }

    // Waits up to `timeout`; a child still running then is killed and reported as signalled.
    Exit wait(std::chrono::milliseconds timeout) {
        Exit result;
        if (_pid <= 0) return result;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (true) {
            const pid_t done = ::waitpid(_pid, &status, WNOHANG);
            if (done == _pid) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        _pid = -1;
        result.exited = WIFEXITED(status);
        result.code = result.exited ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.stderrText = readFile(_stderrFile);
        return result;
    }

private:
    pid_t _pid = -1;
    fs::path _stderrFile;
};

inline Exit runKeno(const std::vector<std::string>& arguments, const fs::path& stderrFile,
                    std::chrono::milliseconds timeout = std::chrono::minutes(3)) {
    KenoProcess process;
    if (!process.start(arguments, stderrFile)) return {};
    return process.wait(timeout);
}

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!_path.empty()) fs::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

}  // namespace autoplay
