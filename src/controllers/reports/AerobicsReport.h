#pragma once
// The aerobics report (form "AerobicsReport", page AREPORT.HTM): one
// aerobics day of one user, plan and actual side by side, the exercise and
// one intensity per minute. The page builds the minute tables itself from
// the number of minutes the controller hands over.
#include <optional>
#include <string>
#include <vector>

#include "DayReport.h"
#include "platform/ProgramClock.h"

namespace vexlo {

// One saved aerobics day as the report shows it.
struct AerobicsReportDay {
    std::optional<TimeOfDay> start, end;
    std::optional<Date> date;
    int totalMinutes = 0;
    int exercise = 0;
    // One per minute; -1 where the stored list has none.
    std::vector<int> intensities;
    std::string note;
};

class CAerobicsReport : public reports::CDayReport {
public:
    CAerobicsReport();

    // The minute tables an empty report shows.
    static constexpr int kEmptyTableMinutes = 20;

protected:
    void FillDays(PageDocument& doc, int user) override;
    int FirstDay(int user) override;
    int DayOnLoad(int user) override { return FirstDay(user); }
    int DayAfterDataChange(int user) override { return FirstDay(user); }
    bool ShowDay(PageDocument& doc, int user, int day) override;
    void ClearReport(PageDocument& doc) override;

private:
    // Hands a number of minutes to the page's table builder of a side.
    static void BuildTables(PageDocument& doc, char side, int minutes);
    void ShowSide(PageDocument& doc, char side, const AerobicsReportDay* record, int minutes);

    std::vector<int> days_;
    int daysUser_ = -1;
};

}  // namespace vexlo
