#pragma once

#include <optional>
#include <string>

// Where the authored content (content/*.json, content/art) is read from: a directory the program
// was given (--content-dir), else the KENO_CONTENT_DIR environment variable, else the build's own.
class ContentDirectory {
public:
    static std::string path();
    static void setPath(std::string path);
    // path() joined with a relative file name, e.g. file("popups.json").
    static std::string file(const std::string& relative);
    // dir joined with a file name, with one slash between them; an empty dir leaves the name alone.
    static std::string join(const std::string& dir, const char* file);
    // The whole file as bytes; nothing when it cannot be opened.
    static std::optional<std::string> readFile(const std::string& path);
};
