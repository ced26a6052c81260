#pragma once
// The workout reports (forms "UpperBodyReport" and "LowerBodyReport", pages
// ULREPORT.HTM and LOREPORT.HTM): one weight-workout day of one user, plan
// and actual side by side, every body part's exercises and six sets each.
// One class, two instances; a family table says which.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DayReport.h"
#include "controllers/logs/WeightLog.h"
#include "platform/ProgramClock.h"

namespace vexlo {

struct WorkoutReportFamily {
    const char* table;
    const char* title;
    int dayType;
    // Cell id prefixes of the body parts ("chest" ... or "quads" ...).
    std::vector<const char*> cellPrefixes;
    // How the log stores the day (body parts, list columns).
    const logs::WeightLogFamily& log;
};

// One saved day as the report shows it.
struct WorkoutReportDay {
    std::optional<TimeOfDay> start, end;
    std::optional<Date> date;
    std::string note;
    std::vector<logs::BodyPartBlock> blocks;
};

class CUBLBReport : public reports::CDayReport {
public:
    explicit CUBLBReport(const WorkoutReportFamily& family);

    static const WorkoutReportFamily& Upper();
    static const WorkoutReportFamily& Lower();

protected:
    void FillDays(PageDocument& doc, int user) override;
    int FirstDay(int user) override;
    int DayOnLoad(int user) override { return FirstDay(user); }
    int DayAfterDataChange(int user) override { return FirstDay(user); }
    bool ShowDay(PageDocument& doc, int user, int day) override;
    void ClearReport(PageDocument& doc) override;

private:
    WorkoutReportDay ReadDay(const Record& row);
    void ShowSide(PageDocument& doc, char side, const WorkoutReportDay* record, const std::map<int, float>& weights);

    const WorkoutReportFamily& family_;
    // The days of the list last put on the page, and for whom.
    std::vector<int> days_;
    int daysUser_ = -1;
};

}  // namespace vexlo
