/*
 * Holds one cache index entry, converted to and from JSON through the fields listed in
 * JSON_FIELDS.
 */
#pragma once

#include "engine/Json.h"

#include <string>

// One file the content cache holds.
class CacheItem {
public:
    const std::string& fileName() const { return _fileName; }
    void setFileName(std::string value) { _fileName = std::move(value); }
    int version() const { return _version; }
    void setVersion(int value) { _version = value; }
    // Bytes written.
    long long fileSize() const { return _fileSize; }
    // Must match the file's byte count, or CacheManager::getTexture drops the entry.
    void setFileSize(long long value) { _fileSize = value; }

    JSON_FIELDS(_fileName, _version, _fileSize)

private:
    std::string _fileName;
    int _version = 0;
    long long _fileSize = 0;
};
