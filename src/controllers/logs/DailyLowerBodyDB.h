#pragma once
// The lower-body workout log (form "DailyExec2Sheet", page DAILYEXEC2.HTM):
// four body parts, quadriceps to abdominals.
#include "WeightLog.h"

namespace vexlo {

class CDailyLowerBodyDB : public logs::CWeightLog {
public:
    CDailyLowerBodyDB();
    static const logs::WeightLogFamily& FamilyTable();
};

}  // namespace vexlo
