#pragma once
// Controller of the vital measurement sheet (form "IrrMeasurementSheet",
// table IrrMeasDB): dated readings of blood pressure, heart rate,
// cholesterol, blood sugar and three free values, taken as entered.
#include "DatedSheet.h"

namespace vexlo {

class CIrrMeasurement : public CDatedSheet {
public:
    CIrrMeasurement();

    // The page's number fields and the columns they are kept in, in the
    // page's order (cholesterol is shown before blood sugar, stored after).
    struct FieldColumn {
        const char* field;
        const char* column;
    };
    static const FieldColumn kFields[8];

protected:
    void ShowFields(PageDocument& doc, const Record& row) override;
    void ReadFields(PageDocument& doc, Record& row, bool isNew) override;
    void ShowDefaults(PageDocument& doc) override;
};

}  // namespace vexlo
