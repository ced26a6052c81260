#pragma once
// Figures derived from a stored physical measurement (weight in pounds, the
// lengths in inches, body fat in percent), as the reports and charts show
// them. The measurement sheet's page computes the same figures in its
// script while the user types.
#include <optional>

namespace vexlo::tracking {

// Fat pounds: fat x weight x 0.01.
double FatPounds(double pounds, double fatPercent);
// Lean pounds: weight - weight x fat x 0.01.
double LeanPounds(double pounds, double fatPercent);
// Waist / hips; nullopt when the hips are 0 (or the ratio is not a number).
std::optional<double> WaistToHip(double waist, double hips);
// Body mass index weight / height^2 x 703, rounded to one decimal: the whole
// part and d = round(fraction x 10), 10 carrying into the whole part. 0 when
// the height is 0 or the index is not a number.
double BodyMassIndex(double pounds, double heightInches);

}  // namespace vexlo::tracking
