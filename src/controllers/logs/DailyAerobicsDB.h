#pragma once
// The aerobics log (form "DailyAeroSheet", page DAILYAERO.HTM).
#include "AerobicsLog.h"

namespace vexlo {

class CDailyAerobicsDB : public logs::CAerobicsLog {
public:
    CDailyAerobicsDB();
    static const logs::DayLogFamily& FamilyTable();
};

}  // namespace vexlo
