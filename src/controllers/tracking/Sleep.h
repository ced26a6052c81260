#pragma once
// Controller of the sleep sheet (form "SleepSheet", table SleepDB): one
// night at a time with the times of going to sleep and waking up, the total
// hours, the quality and a note.
#include "DatedSheet.h"

namespace vexlo {

class CSleep : public CDatedSheet {
public:
    CSleep();

protected:
    void ShowFields(PageDocument& doc, const Record& row) override;
    void ReadFields(PageDocument& doc, Record& row, bool isNew) override;
    void ShowDefaults(PageDocument& doc) override;
};

}  // namespace vexlo
