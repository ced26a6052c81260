/*
 * Supplies the constant description of one four-part weight log; being a function-local static, it
 * is already built when the constructor passes it to the base class.
 */
#include "DailyLowerBodyDB.h"

namespace vexlo {

const logs::WeightLogFamily& CDailyLowerBodyDB::FamilyTable() {
    static const logs::WeightLogFamily family{
        {"DailyExec2Sheet", " Daily Lower Body Exercise  - Vexlo", calendar::kLowerBody, "DailyLowerBodyDB",
         "tmpLowerBodyDB", "RecAttribute", " where category = 0 and UserID =0", "Could not Retrive record", false},
        1,
        {"Quadriceps", "Hamstrings", "Calves", "Abdominals"},
        {6, 0, 0},
        {6, 42, 0},
        2,
    };
    return family;
}

CDailyLowerBodyDB::CDailyLowerBodyDB() : CWeightLog(FamilyTable()) {}

}  // namespace vexlo
