#include "VitalMeasReport.h"

#include "pagehost/PageDocument.h"

namespace vexlo {

namespace {
// The cells "measure1" to "measure8" show these columns, in column order.
constexpr const char* kColumns[8] = {"SysBP", "DiaBP", "HR", "Sugar", "Cholesterol", "Oth1", "Oth2", "Oth3"};
}  // namespace

CVitalMeasReport::CVitalMeasReport() : CMeasurementReport("IrrMeasDB", " Vital Measurement Report - Vexlo", 8) {}

void CVitalMeasReport::ShowCells(PageDocument& doc, const Record& row, int) {
    for (size_t i = 0; i < std::size(kColumns); ++i)
        doc.SetElementText("measure" + std::to_string(i + 1), Figure(row.Real(kColumns[i]).value_or(0.0)));
}

}  // namespace vexlo
