#include "ChartReport.h"

namespace vexlo {

namespace {
using reports::ChartSeries;

// Stored inches and pounds, never converted; thighs, arms and calves have a
// left and a right bar row.
reports::ChartDesign Design() {
    return {"MeasurementDB",
            "date",
            {
                ChartSeries{"chest", "Chest", "Chest"},
                ChartSeries{"waist", "Waist", "Waist"},
                ChartSeries{"hips", "Hips", "Hips"},
                ChartSeries{"neck", "Neck", "Neck"},
                ChartSeries{"weight", "Weight", "Weight"},
                ChartSeries{"fat", "Fat", "Fat"},
                ChartSeries{"l_thigh, r_thigh", "Left Thigh,Right Thigh", "Thigh"},
                ChartSeries{"l_arms, r_arms", "Left Arm,Right Arm", "Arm"},
                ChartSeries{"l_calf, r_calf", "Left Calf,Right Calf", "Calf"},
            }};
}
}  // namespace

CChartReport::CChartReport() : CChartPage(Design()) {}

}  // namespace vexlo
