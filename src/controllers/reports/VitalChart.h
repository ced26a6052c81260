#pragma once
// Bar graphs of the vital measurements of a user in the order they were entered (VitalChartReport page).
#include "ChartPage.h"

namespace vexlo {

class CVitalChart : public CChartPage {
public:
    CVitalChart();
};

}  // namespace vexlo
