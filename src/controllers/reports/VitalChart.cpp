/*
 * Describes the graphs of the vital measurements to the shared chart page: Design names the table,
 * the "ID" column and eight series, each a column with its two labels, and the constructor passes
 * this to CChartPage.
 */
#include "VitalChart.h"

namespace vexlo {

namespace {
using reports::ChartSeries;

reports::ChartDesign Design() {
    return {"IrrMeasDB",
            "ID",
            {
                ChartSeries{"SysBP", "Systolic BP", "Systolic BP"},
                ChartSeries{"DiaBP", "Diastolic BP", "Diastolic BP"},
                ChartSeries{"HR", "Heart Rate", "Heart Rate"},
                ChartSeries{"Sugar", "Sugar", "Sugar"},
                ChartSeries{"Cholesterol", "Cholesterol", "Cholesterol"},
                ChartSeries{"Oth1", "Other 1", "Other 1"},
                ChartSeries{"Oth2", "Other 2", "Other 2"},
                ChartSeries{"Oth3", "Other 3", "Other 3"},
            }};
}
}  // namespace

CVitalChart::CVitalChart() : CChartPage(Design()) {}

}  // namespace vexlo
