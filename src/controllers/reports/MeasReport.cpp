/*
 * Turns one stored body measurement and its extension row into twenty formatted cells. The base
 * class calls ShowUserExtras before it shows a row, so the two unit flags are set by the time
 * ShowCells fills a Measurement and passes it to Cells. The Measurement stays in inches and
 * pounds; conversion happens only while the text is made.
 */
#include "MeasReport.h"

#include "controllers/tracking/BMIDB.h"
#include "controllers/tracking/BodyFigures.h"
#include "controllers/tracking/TrackingPage.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"

namespace vexlo {

namespace {
// The columns of the ten lengths, in the order of the cells "measure1" to "measure10".
constexpr const char* kLengthColumns[10] = {"l_thigh", "r_thigh", "l_arms", "r_arms", "l_calf",
                                            "r_calf",  "chest",   "waist",  "neck",   "hips"};
// Positions in kLengthColumns, and so in Measurement::lengths; if the columns are reordered
// without changing these, the waist-to-hip ratio is taken from the wrong lengths.
constexpr size_t kWaist = 7;
constexpr size_t kHips = 9;
}  // namespace

CMeasReport::CMeasReport() : CMeasurementReport("MeasurementDB", " Measurement Report - Vexlo", 20) {}

std::array<std::string, 20> CMeasReport::Cells(const Measurement& m, bool centimetres, bool kilograms) {
    const auto length = [&](double inches) { return Figure(centimetres ? inches * tracking::kCentimetresPerInch : inches); };
    std::array<std::string, 20> cells;
    for (size_t i = 0; i < m.lengths.size(); ++i) cells[i] = length(m.lengths[i]);
    cells[10] = Figure(kilograms ? m.weight * tracking::kKilogramsPerPound : m.weight);
    cells[11] = Figure(m.fat);
    // Lean and fat mass are in pounds whatever the user's unit.
    cells[12] = Figure(tracking::LeanPounds(m.weight, m.fat));
    cells[13] = Figure(tracking::FatPounds(m.weight, m.fat));
    cells[14] = length(m.forearm);
    cells[15] = length(m.wrist);
    cells[16] = length(m.height);
    cells[17] = length(m.abdominals);
    const auto ratio = tracking::WaistToHip(m.lengths[kWaist], m.lengths[kHips]);
    // When there is no ratio the cell shows a bare "0", not the "0.000" that Figure would give.
    cells[18] = ratio ? Figure(*ratio) : "0";
    // Worked out from the stored pounds and inches, so the user's choice of units does not change
    // it.
    cells[19] = Figure(tracking::BodyMassIndex(m.weight, m.height));
    return cells;
}

void CMeasReport::ShowUserExtras(PageDocument& doc, int userId) {
    // A user without a choice of their own sees inches and pounds.
    std::uint32_t unit1 = 0, unit2 = 0;
    ReadUserUnits(userId, unit1, unit2);
    centimetres_ = unit1 == 1;
    kilograms_ = unit2 == 1;
    const char* lengthUnit = centimetres_ ? "(cm)" : "(inches)";
    doc.SetElementText("lUnit1", lengthUnit);
    doc.SetElementText("rUnit1", lengthUnit);
    doc.SetElementText("unit2", kilograms_ ? "(kg)" : "(lbs)");
}

void CMeasReport::ShowCells(PageDocument& doc, const Record& row, int userId) {
    Measurement m;
    for (size_t i = 0; i < m.lengths.size(); ++i) m.lengths[i] = row.Real(kLengthColumns[i]).value_or(0.0);
    m.weight = row.Real("weight").value_or(0.0);
    m.fat = row.Real("fat").value_or(0.0);
    const auto id = row.Int("ID");
    CBMIDB extension(*this);
    // Without an ID or an extension row these four fields stay 0 and their cells read "0.000".
    if (const auto ext = id ? extension.LoadOfUser(static_cast<int>(*id), userId) : std::nullopt) {
        m.extended = true;
        m.height = ext->height;
        m.forearm = ext->forearm;
        m.wrist = ext->wrist;
        m.abdominals = ext->abdominals;
    }
    const auto cells = Cells(m, centimetres_, kilograms_);
    for (size_t i = 0; i < cells.size(); ++i) doc.SetElementText("measure" + std::to_string(i + 1), cells[i]);
}

}  // namespace vexlo
