#pragma once

#include <string>

namespace engine {

// Compares two PNG files pixel by pixel, for screenshot tests. Anti-aliasing may differ by a few steps
// between machines, so a pixel counts as different only when a channel differs by more than
// `channelTolerance` (0..255); the images match when at most `maxDifferentFraction` of the pixels do.
struct ImageComparison {
    bool readable = false;      // both files are PNGs of the same size
    bool matches = false;
    long differentPixels = 0;
    long totalPixels = 0;
    std::string error;
};

ImageComparison compareImages(const std::string& actualPng, const std::string& referencePng, int channelTolerance = 24,
                              double maxDifferentFraction = 0.002, const std::string& diffPngOut = {});

}  // namespace engine
