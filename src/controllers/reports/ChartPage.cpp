/*
 * Reads one user's rows with a single query, turns them series by series into comma-separated
 * texts and hands these to the page through hidden inputs. Page load, a new user choice and a data
 * change all end in the same two steps, FillAllSeries and then Draw. That order matters, because
 * the blur sent by Draw makes the page build its graphs from whatever the inputs hold at that
 * moment. The user on show is kept in user_, and a choice made here is also copied to
 * CurrentUserID.
 */
#include "ChartPage.h"

#include <string_view>
#include <utility>

#include "controllers/tracking/TrackingPage.h"
#include "data/ProcessState.h"
#include "pagehost/PageDocument.h"
#include "pagehost/ScriptText.h"
#include "platform/MainWindow.h"
#include "platform/ProgramClock.h"

namespace vexlo::reports {

namespace {
constexpr const char* kTitle = " Graphical Comparison Report - Vexlo";
}  // namespace

std::string ChartQuery(const ChartDesign& design) {
    std::string columns;
    // A paired series adds two columns in one go: "chest" followed by "l_arms, r_arms" selects
    // date, chest, l_arms, r_arms. FillAllSeries finds its values by counting along this order.
    for (const ChartSeries& series : design.series) columns += std::string(", ") + series.columns;
    return "select date" + columns + " from " + design.table + " where UserID = ? order by " + design.orderBy;
}

int ValueColumns(const ChartSeries& series) {
    return std::string_view(series.columns).find(',') == std::string_view::npos ? 1 : 2;
}

double PlottedValue(ChartValue kind, const Value& stored) {
    switch (kind) {
        case ChartValue::Number:
            return AsDouble(stored).value_or(0.0);
        case ChartValue::TimeOfDay: {
            const auto time = tracking::ParseStoredTime(AsText(stored));
            return time ? time->hour + time->minute / 60.0 : 0.0;
        }
        case ChartValue::SleepQuality: {
            const auto code = AsInt(stored);
            if (!code) return 0.0;
            // Codes 0, 1 and 2 plot as 2, 3 and 4, while 3 drops below them to 1. That leaves 0
            // for a missing code.
            return *code == 3 ? 1.0 : static_cast<double>(*code + 2);
        }
    }
    return 0.0;
}

std::string ChartDate(const Value& stored) {
    std::string text = AsText(stored);
    // A date stored with a time after it still shows its day.
    if (text.size() > 10) text.resize(10);
    const auto date = Date::FromIso(text);
    return date ? FormatC("%d/%d", date->month, date->day) : std::string();
}

SeriesTexts SeriesFromRows(const ChartSeries& series, const std::vector<Record>& rows, size_t firstColumn) {
    SeriesTexts out;
    const int columns = ValueColumns(series);
    for (const Record& row : rows) {
        if (row.Size() < firstColumn + static_cast<size_t>(columns)) continue;
        // The separator depends on hasRows and not on the text being empty: an unreadable first
        // date adds nothing, yet the next entry still needs its comma, or dates and values would
        // no longer line up.
        const char* separator = out.hasRows ? "," : "";
        out.dates += separator + ChartDate(row.At(0));
        out.first += separator + FormatC("%lf", PlottedValue(series.kind, row.At(firstColumn)));
        if (columns == 2) out.second += separator + FormatC("%lf", PlottedValue(series.kind, row.At(firstColumn + 1)));
        out.hasRows = true;
    }
    return out;
}

}  // namespace vexlo::reports

namespace vexlo {

namespace {
constexpr const char* kUserList = "AllUserCtrl";
}  // namespace

// The base is initialised before design_, so design.table is read before design is moved from.
CChartPage::CChartPage(reports::ChartDesign design)
    : CQuenbyDB(design.table, " where UserID = 0"), design_(std::move(design)) {}

void CChartPage::OnPageLoad(PageDocument*, PageDocument* doc) {
    platform::SetMainWindowTitle(reports::kTitle);
    // Filled and drawn once, at the page's first readiness change: drawing
    // the charts again at the second would only repeat the same work.
    if (!doc || !firstReadiness_.Take(*doc)) return;
    if (!UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    user_ = CurrentUserID;
    FillUserSelector(doc);
    doc->SetSelectValue(kUserList, std::to_string(user_));
    FillAllSeries(*doc);
    Draw(*doc);
}

void CChartPage::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc || !EqualsNoCase(element->Name(), kUserList)) return;
    const auto chosen = tracking::ParseWhole(doc->GetSelectValue(kUserList));
    // The range is checked before the cast to eight bits, where 257 would otherwise turn into user
    // 1. A refused choice puts the selector back on the user still shown.
    if (!chosen || *chosen < 1 || *chosen > 255 || !UserExists(static_cast<std::uint8_t>(*chosen))) {
        doc->SetSelectValue(kUserList, std::to_string(user_));
        return;
    }
    user_ = static_cast<std::uint8_t>(*chosen);
    CurrentUserID = user_;
    FillAllSeries(*doc);
    Draw(*doc);
}

void CChartPage::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    // A user who still exists stays selected, and the series are read again because the rows may
    // have changed.
    if (!UserExists(user_)) {
        user_ = SmallestUserId();
        CurrentUserID = user_;
    }
    FillUserSelector(doc);
    doc->SetSelectValue(kUserList, std::to_string(user_));
    FillAllSeries(*doc);
    Draw(*doc);
}

void CChartPage::FillAllSeries(PageDocument& doc) {
    // A failed query reads as no rows: every series is emptied.
    const auto rows = Session().Query(reports::ChartQuery(design_), {Value{std::int64_t{user_}}});
    // Column 0 is the date. After a paired series the position moves on by two, so the next series
    // starts at its own first value.
    size_t column = 1;
    for (size_t i = 0; i < design_.series.size(); ++i) {
        WriteSeries(doc, i, reports::SeriesFromRows(design_.series[i], rows, column));
        column += static_cast<size_t>(reports::ValueColumns(design_.series[i]));
    }
}

void CChartPage::WriteSeries(PageDocument& doc, size_t index, const reports::SeriesTexts& texts) {
    const reports::ChartSeries& series = design_.series[index];
    const std::string i = std::to_string(index);
    // Blanking the inputs keeps the previous user's bars from being drawn for a user without rows.
    if (!texts.hasRows) {
        for (const char* name : {"gFirstField", "gSecondField", "gDates", "gScale", "gXLabel", "gYLabel", "gLegends",
                                 "gTitle"})
            doc.SetHiddenValue(name + i, "");
        return;
    }
    doc.SetHiddenValue("gFirstField" + i, texts.first);
    doc.SetHiddenValue("gSecondField" + i, texts.second);
    doc.SetHiddenValue("gDates" + i, texts.dates);
    doc.SetHiddenValue("gScale" + i, "10");
    doc.SetHiddenValue("gXLabel" + i, "Date");
    doc.SetHiddenValue("gYLabel" + i, series.yLabel);
    doc.SetHiddenValue("gLegends" + i, series.legends);
}

void CChartPage::Draw(PageDocument& doc) { doc.FireElementEvent("ForBuildingGraph", "BLUR"); }

}  // namespace vexlo
