/*
 * Works out where the game keeps its data, creates that folder on demand, and opens links through
 * xdg-open. The path is fixed at construction, while the directories are made by dataDirectory()
 * under a mutex of its own. openURL() filters the URL first, then passes it to the installed
 * opener or, without one, to a spawned process. The opener has a separate mutex, which is not held
 * while it runs.
 */
#include "engine/platform/DesktopAppInfo.h"

#include "engine/Log.h"
#include "engine/Version.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace engine {

namespace {

constexpr const char* kDataFolderName = "velmora-keno";

// Unset and empty variables look the same to callers: both give an empty string.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path homeDirectory() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    // Reached when HOME is unset or empty. The passwd record lives in static storage, so its
    // directory is copied into the returned path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0]) {
        return entry->pw_dir;
    }
    return {};
}

// Every missing component gets 0700, the mode XDG asks for; existing ones are left as they are.
bool createPrivateDirectories(const std::filesystem::path& target) {
    std::filesystem::path built;
    // Works prefix by prefix: /a/b is tried as /, /a and then /a/b, so a parent exists before its
    // child.
    for (const std::filesystem::path& part : target) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            Log::error("app: cannot create {}: {}", built.string(), std::strerror(errno));
            return false;
        }
    }
    std::error_code error;
    // mkdir also reports EEXIST for a regular file of that name, so the full path needs this
    // check.
    if (!std::filesystem::is_directory(target, error)) {
        Log::error("app: {} exists but is not a directory", target.string());
        return false;
    }
    return true;
}

}  // namespace

DesktopAppInfo::DesktopAppInfo(std::filesystem::path dataDirectoryOverride)
    : _dataDirectory(resolveDataDirectory(dataDirectoryOverride)) {}

std::string DesktopAppInfo::version() const { return kApplicationVersion; }

std::filesystem::path DesktopAppInfo::dataDirectory() {
    std::lock_guard lock(_dataDirectoryMutex);
    // A failed creation is only logged; the path is still returned, so callers must expect that
    // opening files there can fail.
    if (!_dataDirectoryReady) _dataDirectoryReady = createPrivateDirectories(_dataDirectory);
    return _dataDirectory;
}

bool DesktopAppInfo::openURL(const std::string& url) {
    if (!isOpenableUrl(url)) {
        Log::warn("app: refused to open a URL that is not a plain http, https or mailto link");
        return false;
    }
    UrlOpener opener;
    {
        std::lock_guard lock(_openerMutex);
        // Copied so the opener runs unlocked; one that called setUrlOpener() would otherwise
        // deadlock.
        opener = _opener;
    }
    return opener ? opener(url) : launchWithXdgOpen(url);
}

void DesktopAppInfo::setUrlOpener(UrlOpener opener) {
    std::lock_guard lock(_openerMutex);
    _opener = std::move(opener);
}

std::filesystem::path DesktopAppInfo::resolveDataDirectory(
    const std::filesystem::path& dataDirectoryOverride) {
    std::error_code error;
    if (!dataDirectoryOverride.empty()) return std::filesystem::absolute(dataDirectoryOverride, error);
    std::filesystem::path xdg = environment("XDG_DATA_HOME");
    // A relative value is ignored and the lookup moves on to the home directory.
    if (!xdg.empty() && xdg.is_absolute()) return xdg / kDataFolderName;
    std::filesystem::path home = homeDirectory();
    if (home.empty()) {
        Log::error("app: no home directory; keeping data in the working directory");
        return std::filesystem::absolute(kDataFolderName, error);
    }
    return std::filesystem::absolute(home / ".local" / "share" / kDataFolderName, error);
}

bool DesktopAppInfo::launchWithXdgOpen(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The child starts with default signal handling whatever the game has blocked or ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, and a child that inherited an ignored SIGCHLD
    // could not wait for its own helpers properly.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the default set stored above have no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = "xdg-open";
    // argv wants mutable characters, so the URL is copied into a local string that outlives the
    // spawn call.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno. Zero means the process was
    // started, not that a page opened.
    if (rc != 0) {
        Log::warn("app: cannot start xdg-open: {}", std::strerror(rc));
        return false;
    }
    // waitpid blocks until the child exits, hence the detached thread; without the wait the
    // finished child would remain a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace engine
