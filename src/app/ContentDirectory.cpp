#include "app/ContentDirectory.h"

#include <cstdlib>

namespace {
std::string& overridePath() {
    static std::string p;
    return p;
}
}  // namespace

std::string ContentDirectory::path() {
    if (!overridePath().empty()) return overridePath();
    if (const char* env = std::getenv("KENO_CONTENT_DIR"); env != nullptr && *env != '\0') return env;
    return KENO_CONTENT_DIR;
}

void ContentDirectory::setPath(std::string path) { overridePath() = std::move(path); }

std::string ContentDirectory::file(const std::string& relative) {
    std::string base = path();
    if (!base.empty() && base.back() != '/') base += '/';
    return base + relative;
}
