#pragma once
// The weight-workout instance of the day log (upper body, lower body): per
// body part two exercises and six sets of repetitions, weight, rest and
// intensity, kept in blocks while the page switches between body parts.
#include <array>
#include <string>
#include <vector>

#include "DayLog.h"

namespace vexlo::logs {

struct WeightLogFamily {
    DayLogFamily log;
    int exerciseGroup;                     // ExSetupDB ExGroup of the log's exercises
    std::vector<const char*> bodyParts;    // names, by index (the page's "bodypart")
    TimeOfDay defaultStart;
    TimeOfDay defaultEnd;
    int lastPartSixthRest;                 // rest after set 6 of the last body part
};

// The built-in sets of a body part.
BodyPartBlock DefaultBlock(const WeightLogFamily& family, int bodyPart, int exercise);
// Stored list columns of a weight day and back. Lists written by the handheld
// side may be short, long or out of range (see DayLists.h).
void ReadBlocks(const WeightLogFamily& family, const Record& row, std::vector<BodyPartBlock>& blocks);
struct BlockColumns {
    std::string set1to5, set6, reps, weights, rest, intensity;
};
BlockColumns WriteBlocks(const std::vector<BodyPartBlock>& blocks);
// The first exercise of each body part's muscle among catalogue rows in
// muscle and name order (ID, ExMuscle); 0 for a muscle without exercises.
std::vector<int> DefaultExercises(const std::vector<std::pair<int, int>>& idAndMuscle, std::size_t bodyParts);

class CWeightLog : public CDayLog {
public:
    explicit CWeightLog(const WeightLogFamily& family);

    [[nodiscard]] const std::vector<BodyPartBlock>& Blocks() const { return blocks_; }
    [[nodiscard]] const std::vector<int>& DefaultExercise() const { return defaultExercise_; }

protected:
    void PageStarted(PageDocument& doc) override;
    void LoadPickLists(PageDocument& doc) override;
    void AfterPickLists(PageDocument& doc) override;
    void ParseKind(const Record& row, DayRecord& record) override;
    std::vector<std::pair<const char*, Value>> KindColumns(const DayRecord& record) override;
    DayRecord DefaultRecord() override;
    void FillTimes(PageDocument& doc, const DayRecord& record) override;
    void FillKindFields(PageDocument& doc, const DayRecord& record) override;
    bool ReadKindFields(PageDocument& doc, DayRecord& record) override;
    void OnOtherSelect(PageDocument& doc, const std::string& name) override;
    void RecordShown(const DayRecord& record) override;

private:
    void StoreBodyPart(PageDocument& doc, int bodyPart);
    void ShowBodyPart(PageDocument& doc, int bodyPart);
    int PageBodyPart(PageDocument& doc);

    const WeightLogFamily& weights_;
    std::vector<BodyPartBlock> blocks_;
    std::vector<int> defaultExercise_;
    int bodyPartShown_ = 0;
};

}  // namespace vexlo::logs
