/*
 * Finds the content folder, joins names to it and reads whole files; path() is worked out afresh
 * on each call, so a later setPath() takes effect at once.
 */
#include "app/ContentDirectory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string& overridePath() {
    static std::string p;
    return p;
}
}  // namespace

std::string ContentDirectory::path() {
    // An empty override counts as none, so setPath("") goes back to the environment variable or
    // the build's folder.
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

std::string ContentDirectory::join(const std::string& dir, const char* file) {
    if (dir.empty()) return file;
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

std::optional<std::string> ContentDirectory::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, not nothing.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
