/*
 * Turns an alignment into its name or into x/y factors, relying on the enum being numbered row by
 * row from the top left.
 */
#include "engine/widgets/Alignment.h"

namespace engine {

const char* toString(Alignment alignment) {
    switch (alignment) {
        case Alignment::UPPER_LEFT: return "UPPER_LEFT";
        case Alignment::UPPER_CENTER: return "UPPER_CENTER";
        case Alignment::UPPER_RIGHT: return "UPPER_RIGHT";
        case Alignment::MIDDLE_LEFT: return "MIDDLE_LEFT";
        case Alignment::MIDDLE_CENTER: return "MIDDLE_CENTER";
        case Alignment::MIDDLE_RIGHT: return "MIDDLE_RIGHT";
        case Alignment::LOWER_LEFT: return "LOWER_LEFT";
        case Alignment::LOWER_CENTER: return "LOWER_CENTER";
        case Alignment::LOWER_RIGHT: return "LOWER_RIGHT";
    }
    return "UNKNOWN";
}

Vec2 alignmentFactors(Alignment alignment) {
    const int i = static_cast<int>(alignment);
    // Values outside the grid fall back to the centre.
    if (i < 0 || i > static_cast<int>(Alignment::LOWER_RIGHT)) return {0.5f, 0.5f};
    // MIDDLE_RIGHT is 5: 5 % 3 = 2 gives x 1, 5 / 3 = 1 gives y 0.5.
    return {0.5f * static_cast<float>(i % 3), 1.0f - 0.5f * static_cast<float>(i / 3)};
}

}  // namespace engine
