#pragma once

#include <string>

// Where the authored content (content/*.json, content/art) is read from: a directory the program
// was given (--content-dir), else the KENO_CONTENT_DIR environment variable, else the build's own.
class ContentDirectory {
public:
    static std::string path();
    static void setPath(std::string path);
    // path() joined with a relative file name, e.g. file("popups.json").
    static std::string file(const std::string& relative);
};
