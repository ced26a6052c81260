/*
 * Hands the shared weight-log base one fixed description of this log; the table is a
 * function-local static, so the reference the constructor passes on stays valid after the call.
 */
#include "DailyUpperBodyDB.h"

namespace vexlo {

const logs::WeightLogFamily& CDailyUpperBodyDB::FamilyTable() {
    static const logs::WeightLogFamily family{
        {"DailyExec1Sheet", " Daily Upper Body Exercise - Vexlo", calendar::kUpperBody, "DailyUpperBodyDB",
         "tmpUpperBodyDB", "RecordAttr", " where category = 0 And UserID = 0", "Could not retrive Record", true},
        0,
        {"Chest", "Shoulders", "Back", "Triceps", "Biceps"},
        {6, 0, 0},
        {6, 46, 0},
        0,
    };
    return family;
}

CDailyUpperBodyDB::CDailyUpperBodyDB() : CWeightLog(FamilyTable()) {}

}  // namespace vexlo
