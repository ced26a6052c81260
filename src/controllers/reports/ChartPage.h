#pragma once
// What the three chart pages share: the native side reads one user's rows of
// a measurement table series by series and writes each series into the
// page's hidden inputs as comma-separated texts; the page draws the bar
// graphs when "ForBuildingGraph" is blurred. Nothing is written to the
// database.
#include <cstdint>
#include <string>
#include <vector>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"
#include "data/Value.h"

namespace vexlo::reports {

// How a stored value becomes the value plotted.
enum class ChartValue {
    Number,        // as stored
    TimeOfDay,     // "HH:MM[:SS]" as hour + minute / 60
    SleepQuality,  // code + 2, except 3 (insufficient) which plots as 1
};

struct ChartSeries {
    const char* columns;  // one column, or "left, right" for two bar rows
    const char* legends;  // gLegends: one entry per bar row, comma-separated
    const char* yLabel;
    ChartValue kind = ChartValue::Number;
};

struct ChartDesign {
    const char* table;
    const char* orderBy;  // "date" or "ID"
    std::vector<ChartSeries> series;
};

// The texts of one series: empty when the user has no rows.
struct SeriesTexts {
    std::string first;
    std::string second;
    std::string dates;
    bool hasRows = false;
};

// One read serves every series: "select date, <the columns of every series>
// from <table> where UserID = ? order by <order>".
std::string ChartQuery(const ChartDesign& design);
// Number of value columns of a series (1 or 2).
int ValueColumns(const ChartSeries& series);
// The value plotted for a stored value; 0 for a missing or unreadable one.
double PlottedValue(ChartValue kind, const Value& stored);
// "%d/%d" (month/day) of a stored date; empty when it is not a date.
std::string ChartDate(const Value& stored);
// The texts of a series from the rows (the date in column 0, the series'
// values from column `firstColumn` on): values "%lf" in the C locale,
// entries separated by ",".
SeriesTexts SeriesFromRows(const ChartSeries& series, const std::vector<Record>& rows, size_t firstColumn = 1);

}  // namespace vexlo::reports

namespace vexlo {

class CChartPage : public CQuenbyDB {
public:
    explicit CChartPage(reports::ChartDesign design);

    void ShowRecord(PageDocument*) override {}
    void OnSave(PageElement*, PageDocument*) override {}
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    // After a data change or a database swap: the user may be gone.
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;

    [[nodiscard]] std::uint8_t ReportUser() const { return user_; }

protected:
    // The chart pages always have the selector: filled without asking the page.
    void FillUserSelector(PageDocument* doc) override { FillKnownUserSelector(doc, false); }

private:
    void FillAllSeries(PageDocument& doc);
    void WriteSeries(PageDocument& doc, size_t index, const reports::SeriesTexts& texts);
    static void Draw(PageDocument& doc);

    reports::ChartDesign design_;
    std::uint8_t user_ = 0;
    FirstReadiness firstReadiness_;
};

}  // namespace vexlo
