#include "SleepChart.h"

namespace vexlo {

namespace {
using reports::ChartSeries;
using reports::ChartValue;

// Times of day as hours (23:30 is 23.5); the quality codes 0 sufficient,
// 1 good, 2 excellent, 3 insufficient plot as 2, 3, 4 and 1 so that the
// bars rise with the quality.
reports::ChartDesign Design() {
    return {"SleepDB",
            "ID",
            {
                ChartSeries{"SleepTime", "Sleep Time", "Sleep Time", ChartValue::TimeOfDay},
                ChartSeries{"WakeupTime", "Wakeup Time", "Wakeup Time", ChartValue::TimeOfDay},
                ChartSeries{"Hours", "Total Sleep", "Total Sleep"},
                ChartSeries{"Quality", "Sleep Quality", "Sleep Quality", ChartValue::SleepQuality},
            }};
}
}  // namespace

CSleepChart::CSleepChart() : CChartPage(Design()) {}

}  // namespace vexlo
