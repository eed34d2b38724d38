/*
 * Describes the machine from uname, the DMI entries in sysfs, /etc/os-release and /proc/meminfo,
 * all read in the constructor. A source that cannot be read gives empty text, and the constructor
 * then falls back or keeps the field's default. Screen size and safe area come later, through
 * setters.
 */
#include "engine/platform/DesktopDeviceInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    // Reads to the end of the stream, because procfs and sysfs files do not report a useful size.
    text << in.rdbuf();
    return text.str();
}

std::string firstLine(const char* path) {
    std::string text = readFile(path);
    std::size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    return text;
}

std::string osReleaseName() {
    std::istringstream lines(readFile("/etc/os-release"));
    std::string line;
    while (std::getline(lines, line)) {
        // rfind from position 0 can match only at the start of the line, which makes it a prefix
        // test.
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        // Strips one pair of matching quotes, so PRETTY_NAME="Some Linux" gives Some Linux.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

}  // namespace

DesktopDeviceInfo::DesktopDeviceInfo() {
    utsname names{};
    bool haveUname = ::uname(&names) == 0;

    std::string vendor = firstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    std::string product = firstLine("/sys/devices/virtual/dmi/id/product_name");
    // A vendor without a product is not used; the model then becomes "Desktop " plus the uname
    // machine name.
    if (!product.empty()) {
        _deviceModel = vendor.empty() ? product : vendor + " " + product;
    } else {
        _deviceModel = std::string("Desktop ") + (haveUname ? names.machine : "computer");
    }

    if (haveUname) _operatingSystem = std::string(names.sysname) + " " + names.release;
    std::string distribution = osReleaseName();
    if (!distribution.empty()) {
        _operatingSystem =
            _operatingSystem.empty() ? distribution : _operatingSystem + " (" + distribution + ")";
    }

    _systemMemorySize = memoryMegabytesFromMeminfo(readFile("/proc/meminfo"));
}

ScreenRect DesktopDeviceInfo::safeArea() const {
    if (_safeArea) return *_safeArea;
    // Computed on each call, so it follows setScreenSize(); an area set explicitly does not.
    return ScreenRect{0, 0, _screenWidth, _screenHeight};
}

void DesktopDeviceInfo::setScreenSize(int width, int height) {
    _screenWidth = width;
    _screenHeight = height;
}

int DesktopDeviceInfo::memoryMegabytesFromMeminfo(const std::string& meminfo) {
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        std::istringstream fields(line.substr(9));
        long long kilobytes = 0;
        // Extraction skips the padding and stops before the unit: "MemTotal: 16384000 kB" gives
        // 16384000 / 1024 = 16000.
        if (!(fields >> kilobytes) || kilobytes < 0) return 0;
        return static_cast<int>(kilobytes / 1024);
    }
    return 0;
}

}  // namespace engine
