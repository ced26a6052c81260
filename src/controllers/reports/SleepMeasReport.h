#pragma once
// Controller of the sleep report (form "SleepMeasReport", table SleepDB):
// one night with its times on a 12-hour clock, the hours and the quality.
#include <optional>
#include <string>

#include "MeasurementReport.h"
#include "platform/ProgramClock.h"

namespace vexlo {

class CSleepMeasReport : public CMeasurementReport {
public:
    CSleepMeasReport();

    // "11:05 PM", "12:30 AM": the hour on a 12-hour clock (0 shown as 12),
    // two digits each; empty for a stored text that holds no time.
    static std::string ClockText(const std::optional<TimeOfDay>& time);
    // "Sufficient", "Good", "Excellent", "In-Sufficient"; "Not Known" for another code.
    static const char* QualityText(std::int64_t code);

protected:
    void ShowCells(PageDocument& doc, const Record& row, int userId) override;
};

}  // namespace vexlo
