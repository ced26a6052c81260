/*
 * Binds the shared aerobics log to one constant set of texts, created on first use and passed by
 * reference to the base constructor.
 */
#include "DailyAerobicsDB.h"

namespace vexlo {

const logs::DayLogFamily& CDailyAerobicsDB::FamilyTable() {
    static const logs::DayLogFamily family{
        "DailyAeroSheet",  " Daily Aerobics - Vexlo",
        calendar::kAerobics, "DailyAerobicsDB",
        "tmpAerobicsDB",   "Attribute",
        " Where category = 0 and UserID = 0", "",
        false,
    };
    return family;
}

CDailyAerobicsDB::CDailyAerobicsDB() : CAerobicsLog(FamilyTable()) {}

}  // namespace vexlo
