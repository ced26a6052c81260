#pragma once
// Bar graphs of the physical measurements of a user, date by date (ChartReport page).
#include "ChartPage.h"

namespace vexlo {

class CChartReport : public CChartPage {
public:
    CChartReport();
};

}  // namespace vexlo
