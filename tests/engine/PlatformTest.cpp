#include "engine/platform/AppInfo.h"
#include "engine/platform/Audio.h"
#include "engine/platform/DesktopAppInfo.h"
#include "engine/platform/DesktopDeviceInfo.h"
#include "engine/platform/DesktopNativeActivity.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/FakeDeviceInfo.h"
#include "engine/platform/NativeActivity.h"
#include "engine/platform/NullAudio.h"

#include "engine/Version.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using engine::DesktopAppInfo;
namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // No value removes the variable, while an empty string sets it to empty; the data folder tests
    // need both. The old value is copied before the change, because setenv may invalidate the
    // pointer that getenv returned.
    ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Scopes for the same variable can be nested: the inner one puts back the value set by the
    // outer one, as they end in reverse order.
    ~ScopedEnv() {
        if (_old) ::setenv(_name.c_str(), _old->c_str(), 1);
        else ::unsetenv(_name.c_str());
    }

private:
    std::string _name;
    std::optional<std::string> _old;
};

class TempDir {
public:
    // mkdtemp creates the folder and writes its name over the X characters, so it needs a buffer
    // it can change. On failure the path is empty, which tests check before they use it.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "keno-platform-XXXXXX").string();
        _path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    // The overload with an error code reports failure without throwing, as a throw from a
    // destructor would end the program.
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// Keeps the permission bits and drops the file type, so a folder with mode 040700 gives 0700.
mode_t modeOf(const fs::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(DesktopAppInfoTest, OpensOnlyPlainWebAndMailLinks) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // The scheme is matched without regard to case, but something must follow it, and the web
    // schemes need "//". Spaces, tabs, line breaks, nul and 0x7f are refused anywhere in the link.
    // The last case is refused for its length of 9007 characters.
    const std::vector<Case> cases = {
        {"http://velmora.example/help", true},
        {"HTTPS://velmora.example/store?item=1&x=2", true},
        {"Https://velmora.example", true},
        {"mailto:support@velmora.example?subject=Hi", true},
        {"MAILTO:support@velmora.example", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://x y", false},
        {"http://x\ty", false},
        {"http://x\ny", false},
        {std::string("http://x\0y", 10), false},
        {"http://x\x7fy", false},
        {" http://x", false},
        {"; rm -rf /", false},
        {"$(reboot)", false},
        {"--help", false},
        {"ftp://velmora.example", false},
        {"http://", false},
        {"mailto:", false},
        {"http:velmora.example", false},
        {"", false},
        {"http://" + std::string(9000, 'a'), false},
    };
    DesktopAppInfo app;
    std::vector<std::string> opened;
    // Takes the place of the real opener and keeps what it was given, which shows both which links
    // get through and that they arrive in order.
    app.setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(app.openURL(c.url), c.accepted) << "'" << c.url << "'";
        if (c.accepted) expected.push_back(c.url);
    }
    EXPECT_EQ(opened, expected) << "accepted URLs reach the opener unchanged, refused ones never do";
}

TEST(DesktopAppInfoTest, OpenerFailureIsReported) {
    DesktopAppInfo app;
    app.setUrlOpener([](const std::string&) { return false; });
    // The link itself is acceptable, so the false comes from the opener.
    EXPECT_FALSE(app.openURL("https://velmora.example"));
}

// A script named xdg-open, placed first on PATH, writes down its arguments for the test to read.
TEST(DesktopAppInfoTest, XdgOpenGetsTheUrlAsOneArgumentWithoutAShell) {
    TempDir bin;
    ASSERT_FALSE(bin.path().empty());
    fs::path record = bin.path() / "argv.txt";
    {
        // The inner block closes the stream before the script is run; until then the text may not
        // be on disk, and a file open for writing cannot be executed.
        std::ofstream script(bin.path() / "xdg-open");
        // Writes the argument count and the first argument to a temporary name and then renames
        // it. The record therefore appears complete, and the wait below cannot read half a file.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << record.string() << ".tmp\"\n"
               << "mv \"" << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    }
    fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
    // The usual folders stay on PATH because the script itself needs mv.
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");

    // A shell would run the part in backquotes, creating a file named pwned, and would split the
    // command at '&', ';' and '|'.
    const std::string url = "https://velmora.example/?a=1&b=`touch${IFS}pwned`;c|d";
    DesktopAppInfo app;
    ASSERT_TRUE(app.openURL(url));
    // The script may finish after openURL has returned, so this waits up to 500 times 10 ms, or 5
    // seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    // A link split at a special character or passed with extra options would change this count.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(fs::exists(bin.path() / "pwned"));
    // A touch run by a shell would leave its file in the current folder, so that is checked as
    // well.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(DesktopAppInfoTest, DataDirectoryFollowsOverrideThenXdgThenHome) {
    ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
    ScopedEnv home("HOME", "/home/player");
    // An explicit folder wins over both variables and is used as it stands, with no application
    // folder added. A relative one is taken from the current folder.
    EXPECT_EQ(DesktopAppInfo::resolveDataDirectory("/srv/keno"), fs::path("/srv/keno"));
    EXPECT_EQ(DesktopAppInfo::resolveDataDirectory("relative/dir"), fs::current_path() / "relative/dir");
    EXPECT_EQ(DesktopAppInfo::resolveDataDirectory({}), fs::path("/xdg/data/velmora-keno"));
    {
        // A relative XDG_DATA_HOME is ignored and the path falls back to HOME, unlike a relative
        // override.
        ScopedEnv relative("XDG_DATA_HOME", "not/absolute");
        EXPECT_EQ(DesktopAppInfo::resolveDataDirectory({}),
                  fs::path("/home/player/.local/share/velmora-keno"));
    }
    {
        // An empty value counts as unset.
        ScopedEnv empty("XDG_DATA_HOME", "");
        EXPECT_EQ(DesktopAppInfo::resolveDataDirectory({}),
                  fs::path("/home/player/.local/share/velmora-keno"));
    }
    ScopedEnv unset("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(DesktopAppInfo::resolveDataDirectory({}), fs::path("/home/player/.local/share/velmora-keno"));
}

TEST(DesktopAppInfoTest, DataDirectoryIsCreatedPrivateOnFirstUse) {
    TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    // Removed so that the path comes from HOME, which points into the temporary folder; the
    // player's real data stays untouched.
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", temp.path().string());
    DesktopAppInfo app;
    fs::path expected = temp.path() / ".local/share/velmora-keno";
    // Constructing the object must not touch the disk; the call to dataDirectory below creates the
    // folder.
    EXPECT_FALSE(fs::exists(expected)) << "nothing is created before it is needed";
    EXPECT_EQ(app.dataDirectory(), expected);
    ASSERT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(modeOf(expected), 0700u);
    // The parent folders made on the way are private too, not only the last one.
    EXPECT_EQ(modeOf(temp.path() / ".local"), 0700u);

    // An existing directory chosen by the player keeps its permissions.
    fs::path chosen = temp.path() / "chosen";
    fs::create_directory(chosen);
    // Owner may do everything and the group may read and enter, which is 0750. The check below
    // would see 0700 if an existing folder were tightened.
    fs::permissions(chosen, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    DesktopAppInfo overridden(chosen);
    EXPECT_EQ(overridden.dataDirectory(), chosen);
    EXPECT_EQ(modeOf(chosen), 0750u);
}

TEST(DesktopAppInfoTest, ReportsTheBuildVersionAndStoresSettings) {
    DesktopAppInfo app;
    EXPECT_EQ(app.version(), engine::kApplicationVersion);
    EXPECT_FALSE(app.version().empty());
    app.setTargetFrameRate(30);
    app.setSleepTimeout(engine::AppInfo::kSleepNever);
    EXPECT_EQ(app.targetFrameRate(), 30);
    EXPECT_EQ(app.sleepTimeout(), engine::AppInfo::kSleepNever);
}

TEST(DesktopDeviceInfoTest, ReadsTheMachine) {
    engine::DesktopDeviceInfo device;
    // These values depend on the machine that runs the test, so they are only required to be
    // present.
    EXPECT_GT(device.systemMemorySize(), 0);
    EXPECT_FALSE(device.operatingSystem().empty());
    EXPECT_FALSE(device.deviceModel().empty());
    EXPECT_EQ(device.dpi(), 96.0f);
    EXPECT_EQ(device.deviceUniqueIdentifier(), "");

    device.setScreenSize(1920, 1080);
    // Until a safe area is set, it is the whole screen and changes with it.
    EXPECT_EQ(device.safeArea(), (engine::ScreenRect{0, 0, 1920, 1080})) << "safe area follows the screen";
    device.setSafeArea({88, 0, 1744, 1080});
    device.setScreenSize(2000, 1100);
    // Once set, it no longer follows the screen size. The rectangle leaves 88 on each side of a
    // 1920 wide screen: 88 + 1744 = 1832, and 1920 - 1832 = 88.
    EXPECT_EQ(device.safeArea(), (engine::ScreenRect{88, 0, 1744, 1080}));
}

TEST(DesktopDeviceInfoTest, ParsesMeminfo) {
    // 16316412 kB divided by 1024 is about 15933.99 and is rounded down. MemTotal stands on the
    // second line, so the parser has to look past the first.
    EXPECT_EQ(
        engine::DesktopDeviceInfo::memoryMegabytesFromMeminfo("MemFree: 1 kB\nMemTotal:  16316412 kB\n"),
        15933);
    // A missing or unreadable total gives 0 and not an error.
    EXPECT_EQ(engine::DesktopDeviceInfo::memoryMegabytesFromMeminfo("MemFree: 1 kB\n"), 0);
    EXPECT_EQ(engine::DesktopDeviceInfo::memoryMegabytesFromMeminfo("MemTotal: garbage\n"), 0);
}

TEST(PlatformInstanceTest, InstalledInstancesReplaceTheDesktopDefaults) {
    // Kept so that the end of the swap can be checked against the very same object.
    engine::DeviceInfo* defaultDevice = engine::DeviceInfo::instance();
    ASSERT_NE(defaultDevice, nullptr);
    engine::FakeDeviceInfo fake;
    fake.memoryMB = 1234;
    engine::DeviceInfo::setInstance(&fake);
    EXPECT_EQ(engine::DeviceInfo::instance()->systemMemorySize(), 1234);
    // Passing null brings the default back. It must happen before fake goes out of scope, because
    // the shared pointer would otherwise point to a destroyed object.
    engine::DeviceInfo::setInstance(nullptr);
    EXPECT_EQ(engine::DeviceInfo::instance(), defaultDevice);

    engine::NullAudio audio;
    engine::Audio::setInstance(&audio);
    EXPECT_EQ(engine::Audio::instance(), &audio);
    // The same rule holds here: the local audio object has to be taken out before the test ends.
    engine::Audio::setInstance(nullptr);
    EXPECT_NE(engine::Audio::instance(), nullptr);

    EXPECT_NE(engine::AppInfo::instance(), nullptr);
    EXPECT_EQ(engine::NativeActivity::instance()->secureSettingsDeviceId(), "");
}

TEST(DesktopNativeActivityTest, FinishAndBackGoToTheHostHooks) {
    engine::DesktopNativeActivity activity;
    activity.moveTaskToBack();  // no hook: nothing happens
    // With no quit hook the call still records the request, so a host can also ask for it later.
    activity.finish();
    EXPECT_TRUE(activity.finishRequested());

    int quits = 0, minimised = 0;
    engine::DesktopNativeActivity hooked;
    hooked.setQuitHook([&] { ++quits; });
    hooked.setMinimiseHook([&] { ++minimised; });
    hooked.moveTaskToBack();
    EXPECT_EQ(minimised, 1);
    // Moving to the back must not count as a request to quit.
    EXPECT_FALSE(hooked.finishRequested());
    hooked.finish();
    // With a hook set, finish calls it once and sets the flag as well.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(hooked.finishRequested());
    EXPECT_EQ(hooked.secureSettingsDeviceId(), "");
}

TEST(NullAudioTest, RecordsRequestsAndWhetherTheyWouldBeHeard) {
    engine::NullAudio audio;
    audio.playOneShot("ball_drop");
    // Muting affects requests made while it is on. "win" stays marked as muted after the sound is
    // turned back on.
    audio.setMuted(true);
    EXPECT_TRUE(audio.muted());
    audio.playOneShot("win", 0.5f);
    audio.setMuted(false);
    audio.playOneShot("coin");
    // A muted request is still recorded, so there are three entries although two would be heard.
    ASSERT_EQ(audio.played().size(), 3u);
    EXPECT_EQ(audio.played()[1], (engine::NullAudio::Played{"win", 0.5f, true}));
    EXPECT_EQ(audio.audibleClips(), (std::vector<std::string>{"ball_drop", "coin"}));
}

}  // namespace
