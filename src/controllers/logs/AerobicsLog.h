#pragma once
// The aerobics instance of the day log: one exercise, a start and an end at
// most 60 minutes apart and an intensity for every minute.
#include <string>
#include <vector>

#include "DayLog.h"
#include "pagehost/PageDocument.h"

namespace vexlo::logs {

inline constexpr int kMaxAerobicsMinutes = 60;

// The stored minute count (clamped to 0..60) and intensities of a row: one
// item per minute, kMissingIntensity where the list has none.
inline constexpr int kMissingIntensity = -1;
int ReadTotalMinutes(const Record& row);
std::vector<int> ReadIntensities(std::string_view text, int minutes);
// The list to store: a missing minute takes its built-in intensity.
std::vector<int> StoredIntensities(std::vector<int> intensities);
// The end-time options offered for a start: its hour and the next (12-hour
// numbers) and the minutes of the end hour shown.
struct EndTimeOptions {
    std::vector<OptionItem> hours;
    std::vector<OptionItem> minutes;
};
EndTimeOptions EndOptionsFor(const TimeOfDay& start, const TimeOfDay& end);

class CAerobicsLog : public CDayLog {
public:
    explicit CAerobicsLog(const DayLogFamily& family);

    [[nodiscard]] int DefaultExercise() const { return defaultExercise_; }

protected:
    void LoadPickLists(PageDocument& doc) override;
    void AfterPickLists(PageDocument&) override {}
    void ParseKind(const Record& row, DayRecord& record) override;
    std::vector<std::pair<const char*, Value>> KindColumns(const DayRecord& record) override;
    DayRecord DefaultRecord() override;
    void FillTimes(PageDocument& doc, const DayRecord& record) override;
    void FillKindFields(PageDocument& doc, const DayRecord& record) override;
    bool ReadKindFields(PageDocument& doc, DayRecord& record) override;

private:
    int defaultExercise_ = -1;
};

}  // namespace vexlo::logs
