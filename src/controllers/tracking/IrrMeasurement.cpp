/*
 * Ties the shared sheet logic of CDatedSheet to eight number fields, with the single table kFields
 * driving showing, reading and defaults, so that a field added there takes part in all three.
 */
#include "IrrMeasurement.h"

#include "TrackingPage.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

const CIrrMeasurement::FieldColumn CIrrMeasurement::kFields[8] = {
    {"sysBP", "SysBP"},        {"DiaBP", "DiaBP"},       {"heartRate", "HR"}, {"cholesterol", "Cholesterol"},
    {"bloodSugar", "Sugar"},   {"other1", "Oth1"},       {"other2", "Oth2"},  {"other3", "Oth3"},
};

CIrrMeasurement::CIrrMeasurement() : CDatedSheet("IrrMeasDB", "Vital Measurements - Vexlo", "reading") {}

void CIrrMeasurement::ShowFields(PageDocument& doc, const Record& row) {
    for (const auto& f : kFields) doc.SetTextValue(f.field, tracking::TwoDecimals(row.Real(f.column).value_or(0.0)));
}

void CIrrMeasurement::ReadFields(PageDocument& doc, Record& row, bool isNew) {
    for (const auto& f : kFields) {
        // An unreadable field keeps its stored value in an existing row; a new row has none to
        // keep, so its column gets 0.
        if (const auto value = tracking::ParseDecimal(doc.GetTextValue(f.field)))
            row.Set(f.column, tracking::AsStoredFloat(*value));
        else if (isNew)
            row.Set(f.column, 0.0);
    }
}

void CIrrMeasurement::ShowDefaults(PageDocument& doc) {
    for (const auto& f : kFields) doc.SetTextValue(f.field, "0");
}

}  // namespace vexlo
