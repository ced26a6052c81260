/*
 * Computes fat and lean weight, waist-to-hip ratio and body mass index from plain numbers, with no
 * shared state.
 */
#include "BodyFigures.h"

#include <cmath>

namespace vexlo::tracking {

double FatPounds(double pounds, double fatPercent) { return fatPercent * pounds * 0.01; }

double LeanPounds(double pounds, double fatPercent) { return pounds - pounds * fatPercent * 0.01; }

std::optional<double> WaistToHip(double waist, double hips) {
    if (hips == 0.0) return std::nullopt;
    const double ratio = waist / hips;
    if (!std::isfinite(ratio)) return std::nullopt;
    return ratio;
}

double BodyMassIndex(double pounds, double heightInches) {
    if (heightInches == 0.0) return 0.0;
    const double b = pounds / (heightInches * heightInches) * 703.0;
    if (!std::isfinite(b)) return 0.0;
    // 180 pounds at 70 inches give about 25.82, returned as 25.8. An index of 24.97 rounds to ten
    // tenths, which carry over to 25.0.
    double whole = std::floor(b);
    double tenths = std::round((b - whole) * 10.0);
    if (tenths == 10.0) {
        whole += 1.0;
        tenths = 0.0;
    }
    return whole + tenths / 10.0;
}

}  // namespace vexlo::tracking
