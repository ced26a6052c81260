#pragma once
// The upper-body workout log (form "DailyExec1Sheet", page DAILYEXEC1.HTM):
// five body parts, chest to biceps.
#include "WeightLog.h"

namespace vexlo {

class CDailyUpperBodyDB : public logs::CWeightLog {
public:
    CDailyUpperBodyDB();
    static const logs::WeightLogFamily& FamilyTable();
};

}  // namespace vexlo
