// The texts the chart pages receive for a series: dates, values and the
// plotted forms of sleep times and quality codes.
#include <gtest/gtest.h>

#include "controllers/reports/ChartPage.h"

namespace vexlo::reports {
namespace {

// Without a second value the row has no third column at all, which is not the same as a column
// holding null. The values may be of another type than the column's declared kind, which lets the
// tests store text or an integer in a Real column.
Record Row(Value date, Value first, std::optional<Value> second = std::nullopt) {
    std::vector<Column> columns = {{"date", ColumnKind::Text}, {"v1", ColumnKind::Real}};
    if (second) columns.push_back({"v2", ColumnKind::Real});
    Record row(columns);
    row.SetAt(0, std::move(date));
    row.SetAt(1, std::move(first));
    if (second) row.SetAt(2, std::move(*second));
    return row;
}

// The month and the day lose their leading zeros, so "2024-03-01" becomes "3/1". The integer 37 is
// written like a real number, as "37.000000". A series that names a single column leaves the
// second text empty.
TEST(ChartSeries, DatesAsMonthSlashDayAndValuesWithSixDecimals) {
    const ChartSeries thigh{"l_thigh, r_thigh", "Left Thigh,Right Thigh", "Thigh"};
    const auto texts = SeriesFromRows(thigh, {Row(std::string("2024-03-01"), 36.5, Value{22.0}),
                                              Row(std::string("2024-03-15"), std::int64_t{37}, Value{-1.25})});
    EXPECT_TRUE(texts.hasRows);
    EXPECT_EQ(texts.dates, "3/1,3/15");
    EXPECT_EQ(texts.first, "36.500000,37.000000");
    EXPECT_EQ(texts.second, "22.000000,-1.250000");

    const ChartSeries chest{"chest", "Chest", "Chest"};
    const auto one = SeriesFromRows(chest, {Row(std::string("2024-12-31"), 40.25)});
    EXPECT_EQ(one.dates, "12/31");
    EXPECT_EQ(one.first, "40.250000");
    EXPECT_EQ(one.second, "");
}

TEST(ChartSeries, NoRowsLeavesEveryTextEmpty) {
    const auto texts = SeriesFromRows(ChartSeries{"chest", "Chest", "Chest"}, {});
    EXPECT_FALSE(texts.hasRows);
    EXPECT_EQ(texts.first + texts.second + texts.dates, "");
}

// Each row keeps one entry in both texts, so the nth date still belongs to the nth value. A null
// or unreadable date becomes an empty entry and such a value becomes zero: four rows give
// "3/1,,,3/15", with two zeros in the middle.
TEST(ChartSeries, MissingValuesAndDatesKeepTheirPlace) {
    const auto texts = SeriesFromRows(ChartSeries{"weight", "Weight", "Weight"},
                                      {Row(std::string("2024-03-01"), 150.0), Row(Value{}, Value{}),
                                       Row(std::string("not a date"), std::string("junk")),
                                       Row(std::string("2024-03-15"), 149.5)});
    EXPECT_EQ(texts.dates, "3/1,,,3/15");
    EXPECT_EQ(texts.first, "150.000000,0.000000,0.000000,149.500000");
}

// Times are plotted as hours with a fraction: 23:30 is 23 + 30/60 = 23.5. Of the quality codes, 0
// to 2 move up by two and 3 becomes 1, so a plotted 0 is left for a missing value.
TEST(ChartSeries, PlottedSleepValues) {
    const struct {
        ChartValue kind;
        Value stored;
        double plotted;
    } cases[] = {
        {ChartValue::TimeOfDay, std::string("23:30:00"), 23.5},
        {ChartValue::TimeOfDay, std::string("06:15:00"), 6.25},
        {ChartValue::TimeOfDay, std::string("00:00:00"), 0.0},
        {ChartValue::TimeOfDay, std::string("late"), 0.0},
        {ChartValue::SleepQuality, std::int64_t{0}, 2.0},
        {ChartValue::SleepQuality, std::int64_t{1}, 3.0},
        {ChartValue::SleepQuality, std::int64_t{2}, 4.0},
        {ChartValue::SleepQuality, std::int64_t{3}, 1.0},
        {ChartValue::SleepQuality, Value{}, 0.0},
        {ChartValue::Number, 7.75, 7.75},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(PlottedValue(c.kind, c.stored), c.plotted) << AsText(c.stored);
}

TEST(ChartSeries, OneQueryReadsEverySeriesWithTheUserAsAParameter) {
    // The date is selected first and the columns follow in the order of the series, with both
    // columns of a pair. That fixes their positions: chest 1, calves 2 and 3, fat 4. The design's
    // second text only sets the order, so the sleep chart sorts by ID without selecting it.
    const ChartDesign physical{"MeasurementDB",
                               "date",
                               {ChartSeries{"chest", "Chest", "Chest"},
                                ChartSeries{"l_calf, r_calf", "Left Calf,Right Calf", "Calf"},
                                ChartSeries{"fat", "Fat", "Fat"}}};
    EXPECT_EQ(ChartQuery(physical), "select date, chest, l_calf, r_calf, fat from MeasurementDB where UserID = ? order by date");
    const ChartDesign sleep{"SleepDB", "ID", {ChartSeries{"Quality", "Sleep Quality", "Sleep Quality", ChartValue::SleepQuality}}};
    EXPECT_EQ(ChartQuery(sleep), "select date, Quality from SleepDB where UserID = ? order by ID");
}

TEST(ChartSeries, EachSeriesTakesItsOwnColumnsOfTheSharedRows) {
    std::vector<Column> columns = {{"date", ColumnKind::Text}, {"chest", ColumnKind::Real}, {"l_calf", ColumnKind::Real},
                                   {"r_calf", ColumnKind::Real}, {"fat", ColumnKind::Real}};
    Record row(columns);
    row.SetAt(0, std::string("2024-03-01"));
    row.SetAt(1, 40.0);
    row.SetAt(2, 15.5);
    row.SetAt(3, 15.25);
    row.SetAt(4, 18.0);
    const std::vector<Record> rows = {row};
    // The last argument is the position of the series' first column in the shared row, where 0 is
    // the date. The calf pair takes 2 and 3, which is why fat starts at 4.
    EXPECT_EQ(SeriesFromRows(ChartSeries{"chest", "Chest", "Chest"}, rows, 1).first, "40.000000");
    const auto calf = SeriesFromRows(ChartSeries{"l_calf, r_calf", "Left Calf,Right Calf", "Calf"}, rows, 2);
    EXPECT_EQ(calf.first, "15.500000");
    EXPECT_EQ(calf.second, "15.250000");
    EXPECT_EQ(SeriesFromRows(ChartSeries{"fat", "Fat", "Fat"}, rows, 4).first, "18.000000");
    // Columns past the end of the rows give no entries.
    EXPECT_FALSE(SeriesFromRows(ChartSeries{"fat", "Fat", "Fat"}, rows, 5).hasRows);
}

}  // namespace
}  // namespace vexlo::reports
