/*
 * Starts programs with posix_spawn, sends their output to files in a directory the caller picks,
 * and reads those files back, so no pipe has to be drained while a child runs. run waits for its
 * child and returns an Outcome, while ServerProcess leaves its child running, polls the stdout
 * file until the address line is complete, and ends the child in stop or the destructor. Both
 * build the child's environment with childEnvironment, so a KENO_ADMIN_TOKEN or KENO_SERVER set in
 * the parent does not leak into a test. The file names are fixed, so a second run in the same
 * directory overwrites the first one's output.
 */
#pragma once

// Child processes for the end-to-end suites that drive the programs from outside: keno-admin runs to
// completion with its output captured, keno-server runs on 127.0.0.1 with a port of its own choosing.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline const std::string kAdminBinary = KENO_BIN_DIR "/keno-admin";
inline const std::string kServerBinary = KENO_BIN_DIR "/keno-server";

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Gives two characters for each byte: 0xA7 splits into the indexes 10 and 7 and becomes "a7", so
// 24 bytes make 48 characters.
inline std::string randomHex(std::size_t bytes) {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned b = device() & 0xFF;
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}

// The parent's environment without the variables keno-admin reads, plus `extra`.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The names are matched with their "=", so a longer name that merely begins the same way
        // is kept.
        if (entry.rfind("KENO_ADMIN_TOKEN=", 0) == 0 || entry.rfind("KENO_SERVER=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

struct Outcome {
    // Stays -1 when the program could not be spawned or was ended by a signal; an exit status is 0
    // to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` to completion with stdout and stderr captured in files of `dir`.
inline Outcome run(const std::string& program, const std::vector<std::string>& arguments, const fs::path& dir,
                   const std::vector<std::string>& extraEnvironment = {}) {
    const fs::path outFile = dir / "stdout.txt";
    const fs::path errFile = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must not grow or change between here
    // and the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(extraEnvironment);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    Outcome outcome;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return outcome;
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

// A keno-server child on 127.0.0.1 with a port of its own choosing.
class ServerProcess {
public:
    ~ServerProcess() { stop(); }

    // `database` is a --db value; empty means a SQLite file in `dir`.
    bool start(const fs::path& dir, const std::vector<std::string>& arguments, const std::string& database = {}) {
        const fs::path outFile = dir / "server-stdout.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // addopen copies the path, so the temporary string may die with this statement. The log is
        // appended to, while stdout above is truncated so that an address from an earlier start is
        // dropped.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "server.log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<std::string> args = {kServerBinary, "--listen", "127.0.0.1:0", "--db",
                                         database.empty() ? "sqlite:" + (dir / "server.db").string() : database};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = childEnvironment({});
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int spawned =
            posix_spawn(&_pid, kServerBinary.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            _pid = -1;
            return false;
        }
        const std::string prefix = "listening on ";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = readFile(outFile);
            const auto newline = out.find('\n');
            if (out.rfind(prefix, 0) == 0 && newline != std::string::npos) {
                _url = "http://" + out.substr(prefix.size(), newline - prefix.size());
                return true;
            }
            // A child that has already exited is reaped here, and _pid is cleared so that stop
            // does not signal a process id that no longer belongs to it.
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // After the 60 seconds the child may still be running; _pid stays set, so stop or the
        // destructor ends it.
        return false;
    }

    void stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    const std::string& url() const { return _url; }

private:
    pid_t _pid = -1;
    std::string _url;
};

}  // namespace e2e
