#pragma once
// Controller of the vital measurement report (form "VitalMeasReport", table
// IrrMeasDB): one reading with its eight values as stored.
#include "MeasurementReport.h"

namespace vexlo {

class CVitalMeasReport : public CMeasurementReport {
public:
    CVitalMeasReport();

protected:
    void ShowCells(PageDocument& doc, const Record& row, int userId) override;
};

}  // namespace vexlo
