#pragma once
// Bar graphs of the nights of a user in the order they were entered (SleepChartReport page).
#include "ChartPage.h"

namespace vexlo {

class CSleepChart : public CChartPage {
public:
    CSleepChart();
};

}  // namespace vexlo
