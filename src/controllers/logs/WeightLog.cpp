/*
 * Keeps a weight workout day as one block per body part, although the page has fields for just one
 * body part at a time. blocks_ holds the whole day and bodyPartShown_ names the block the fields
 * belong to, so a switch has to store the fields under the old index before it shows the next
 * block. Stored rows become blocks through ReadBlocks and return to list columns through
 * WriteBlocks. LoadPickLists works out the default exercises, and DefaultRecord builds a new day
 * from them.
 */
#include "WeightLog.h"

#include <algorithm>

#include "DayLists.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageHelpers.h"
#include "pagehost/ScriptText.h"

namespace vexlo::logs {

namespace {
constexpr int kSets = 6;
// The built-in plan, indexed by set from 0: the fourth set has 6 repetitions, a rest of 1 and
// intensity 8.
constexpr int kRepetitions[kSets] = {12, 10, 8, 6, 12, 12};
constexpr int kRest[kSets] = {1, 1, 1, 1, 0, 2};
constexpr int kIntensity[kSets] = {5, 6, 7, 8, 9, 10};

// Item ranges of the stored lists: the field widths of a set.
constexpr int kMaxExercise = 32767;
constexpr int kMaxByte = 255;
constexpr int kMaxIntensity = 10;

// Page fields count sets from 1 while the code counts from 0, so set 0 of "reps" is the field
// "reps1".
std::string SetField(const char* what, int set) { return std::string(what) + std::to_string(set + 1); }
}  // namespace

BodyPartBlock DefaultBlock(const WeightLogFamily& family, int bodyPart, int exercise) {
    BodyPartBlock block;
    block.exercise1to5 = exercise;
    block.exercise6 = exercise;
    // The values follow the order repetitions, weight, rest, intensity. The weight of 1 is a value
    // of the weight lists, whose entries carry a WeightsDB ID, and not a load.
    for (int s = 0; s < kSets; ++s) block.sets[s] = {kRepetitions[s], 1, kRest[s], kIntensity[s]};
    // Only the sixth set of the last body part departs from kRest: with five body parts, index 4
    // gets lastPartSixthRest where the others get 2.
    if (bodyPart == static_cast<int>(family.bodyParts.size()) - 1) block.sets[kSets - 1].rest = family.lastPartSixthRest;
    return block;
}

void ReadBlocks(const WeightLogFamily& family, const Record& row, std::vector<BodyPartBlock>& blocks) {
    const std::size_t parts = family.bodyParts.size();
    // The exercise lists have one entry per body part, the other four lists one per set, so three
    // body parts make 18 entries.
    const std::size_t sets = parts * kSets;
    const auto first = ReadList(row.Text("set1to5"), {parts, 0, 0, kMaxExercise});
    const auto sixth = ReadList(row.Text("set6"), {parts, 0, 0, kMaxExercise});
    const auto reps = ReadList(row.Text("reps"), {sets, 0, 0, kMaxByte});
    const auto weights = ReadList(row.Text("weights"), {sets, 1, 0, kMaxExercise});
    const auto rest = ReadList(row.Text("rest"), {sets, 0, 0, kMaxByte});
    const auto intensity = ReadList(row.Text("intensity"), {sets, 5, 0, kMaxIntensity});
    blocks.assign(parts, BodyPartBlock{});
    for (std::size_t b = 0; b < parts; ++b) {
        blocks[b].exercise1to5 = first[b];
        blocks[b].exercise6 = sixth[b];
        for (int s = 0; s < kSets; ++s) {
            // Sets lie body part after body part: the fourth set (s = 3) of body part 2 is entry 2
            // * 6 + 3 = 15. WriteBlocks appends in the same order, and the two must change
            // together or saved days come back with their sets mixed up.
            const std::size_t i = b * kSets + s;
            blocks[b].sets[s] = {reps[i], weights[i], rest[i], intensity[i]};
        }
    }
}

BlockColumns WriteBlocks(const std::vector<BodyPartBlock>& blocks) {
    std::vector<int> first, sixth, reps, weights, rest, intensity;
    for (const BodyPartBlock& block : blocks) {
        first.push_back(block.exercise1to5);
        sixth.push_back(block.exercise6);
        for (const SetValues& set : block.sets) {
            reps.push_back(set.reps);
            weights.push_back(set.weight);
            rest.push_back(set.rest);
            intensity.push_back(set.intensity);
        }
    }
    return {JoinList(first), JoinList(sixth), JoinList(reps), JoinList(weights), JoinList(rest), JoinList(intensity)};
}

// Takes the first id met for each muscle, so the order of the rows decides the result. With three
// body parts, the rows (7,0), (9,0), (4,2) give 7, 0, 4.
std::vector<int> DefaultExercises(const std::vector<std::pair<int, int>>& idAndMuscle, std::size_t bodyParts) {
    std::vector<int> defaults(bodyParts, 0);
    std::vector<bool> found(bodyParts, false);
    for (const auto& [id, muscle] : idAndMuscle) {
        // The test for a negative muscle must come before the cast and the lookup in found,
        // because -1 is what LoadPickLists passes for a muscle it could not read.
        if (muscle < 0 || static_cast<std::size_t>(muscle) >= bodyParts || found[muscle]) continue;
        defaults[muscle] = id;
        found[muscle] = true;
    }
    return defaults;
}

// The family is kept by reference and must outlive this object. One block per body part is made at
// once, so indexing blocks_ by body part works before a day is loaded; the exercises stay 0 until
// the catalogue is read.
CWeightLog::CWeightLog(const WeightLogFamily& family)
    : CDayLog(family.log), weights_(family), defaultExercise_(family.bodyParts.size(), 0) {
    for (std::size_t b = 0; b < family.bodyParts.size(); ++b)
        blocks_.push_back(DefaultBlock(family, static_cast<int>(b), 0));
}

int CWeightLog::PageBodyPart(PageDocument& doc) {
    const auto part = PageNumber(doc.GetSelectValue("bodypart"));
    const int parts = static_cast<int>(weights_.bodyParts.size());
    // A missing, unreadable or out-of-range choice counts as body part 0, so the result can index
    // blocks_ as long as the family has a body part.
    return part && *part >= 0 && *part < parts ? *part : 0;
}

void CWeightLog::PageStarted(PageDocument& doc) {
    // A new page shows the first body part.
    bodyPartShown_ = 0;
    // The select must agree with bodyPartShown_, or the fields would be stored into the wrong
    // block.
    doc.SetSelectValue("bodypart", "0");
}

void CWeightLog::LoadPickLists(PageDocument& doc) {
    // The lists go to the page in one piece each and its script builds the
    // options: every exercise twice ("set1to5" with the odd ids o1, o3, ...
    // that the page walks to regroup, "set6" with the even ones), each with
    // its body part in "group", and the weights in each of the six lists.
    const auto exercises =
        Session().Query("Select ID, ExMuscle, ExName from ExSetupDB where ExGroup = ? ORDER BY ExMuscle, ExName",
                        {std::int64_t{weights_.exerciseGroup}});
    std::vector<std::pair<int, int>> idAndMuscle;
    std::string exerciseList = "[";
    for (const Record& row : exercises) {
        const auto id = AsInt(row.At(0));
        if (!id) continue;
        const int muscle = static_cast<int>(AsInt(row.At(1)).value_or(-1));
        idAndMuscle.emplace_back(static_cast<int>(*id), muscle);
        // A length above 1 means an entry already follows the opening bracket. Testing the text
        // and not the row number keeps the commas right when rows without an ID are skipped.
        if (exerciseList.size() > 1) exerciseList += ",";
        exerciseList += "[" + JsonString(AsText(row.At(2))) + "," + JsonString(std::to_string(*id)) + "," +
                        JsonString(std::to_string(muscle)) + "]";
    }
    exerciseList += "]";
    defaultExercise_ = DefaultExercises(idAndMuscle, weights_.bodyParts.size());

    std::string weightList = "[";
    for (const Record& row : Session().Query("Select Weights,ID from WeightsDB order by weights")) {
        const auto id = AsInt(row.At(1));
        if (!id) continue;
        if (weightList.size() > 1) weightList += ",";
        weightList += "[" + JsonString(FormatC("%.2f", AsDouble(row.At(0)).value_or(0.0))) + "," +
                      JsonString(std::to_string(*id)) + "]";
    }
    weightList += "]";
    doc.SetHiddenValue("exercise_options", exerciseList);
    doc.SetHiddenValue("weight_options", weightList);
    // The click starts the page script that reads both hidden values, so they have to be set
    // before it.
    doc.FireElementEvent("fill_lists", "CLICK");
    FillUserSelector(&doc);
}

void CWeightLog::AfterPickLists(PageDocument& doc) {
    // The page regroups the exercise lists by body part.
    doc.FireElementEvent("fire_onload", "CLICK");
}

void CWeightLog::ParseKind(const Record& row, DayRecord& record) { ReadBlocks(weights_, row, record.blocks); }

std::vector<std::pair<const char*, Value>> CWeightLog::KindColumns(const DayRecord& record) {
    BlockColumns c = WriteBlocks(record.blocks);
    return {{"set1to5", c.set1to5}, {"set6", c.set6},   {"reps", c.reps},
            {"weights", c.weights}, {"rest", c.rest},   {"intensity", c.intensity}};
}

DayRecord CWeightLog::DefaultRecord() {
    DayRecord record;
    record.start = weights_.defaultStart;
    record.end = weights_.defaultEnd;
    for (std::size_t b = 0; b < weights_.bodyParts.size(); ++b)
        record.blocks.push_back(DefaultBlock(weights_, static_cast<int>(b), defaultExercise_[b]));
    return record;
}

void CWeightLog::FillTimes(PageDocument& doc, const DayRecord& record) {
    SetTimeSelects(doc, "start", record.start);
    SetTimeSelects(doc, "end", record.end);
    doc.SetElementHtml("total_min", "<font face=\"Verdana\" size=\"2\" color=\"#FFFFFF\">" +
                                        std::to_string(MinutesBetween(record.start, record.end)) + "</font>");
}

void CWeightLog::FillKindFields(PageDocument& doc, const DayRecord& record) {
    blocks_ = record.blocks;
    // A record with fewer or more blocks than the family has body parts is padded or cut, which
    // keeps each body part index valid.
    blocks_.resize(weights_.bodyParts.size(), BodyPartBlock{});
    ShowBodyPart(doc, bodyPartShown_);
}

void CWeightLog::RecordShown(const DayRecord&) {}

void CWeightLog::ShowBodyPart(PageDocument& doc, int bodyPart) {
    const BodyPartBlock& block = blocks_[bodyPart];
    doc.SetSelectValue("set1to5", std::to_string(block.exercise1to5));
    doc.SetSelectValue("set6", std::to_string(block.exercise6));
    for (int s = 0; s < kSets; ++s) doc.SetSelectValue(SetField("weight", s), std::to_string(block.sets[s].weight));
    for (int s = 0; s < kSets; ++s) {
        doc.SetTextValue(SetField("reps", s), std::to_string(block.sets[s].reps));
        doc.SetTextValue(SetField("rest", s), std::to_string(block.sets[s].rest));
        doc.SetTextValue(SetField("intensity", s), std::to_string(block.sets[s].intensity));
    }
}

// Copies the set fields into a block but leaves its two exercises alone, because during a body
// part switch the exercise lists no longer show this block's choice.
void CWeightLog::StoreBodyPart(PageDocument& doc, int bodyPart) {
    BodyPartBlock& block = blocks_[bodyPart];
    // A field the page could not check keeps the value the block holds.
    const auto number = [&](const std::string& field, int current, int highest) {
        const auto v = PageNumber(doc.GetTextValue(field));
        // Numbers outside the range are pulled to its ends: 300 repetitions become 255, an
        // intensity of 12 becomes 10, and -4 becomes 0.
        return v ? std::clamp(*v, 0, highest) : current;
    };
    for (int s = 0; s < kSets; ++s) {
        const std::string weight = doc.GetSelectValue(SetField("weight", s));
        // Unlike the text fields, an empty or unreadable weight becomes 1 and does not keep the
        // block's value.
        block.sets[s].weight = weight.empty() ? 1 : std::clamp(PageNumber(weight).value_or(1), 0, kMaxExercise);
        block.sets[s].reps = number(SetField("reps", s), block.sets[s].reps, kMaxByte);
        block.sets[s].rest = number(SetField("rest", s), block.sets[s].rest, kMaxByte);
        block.sets[s].intensity = number(SetField("intensity", s), block.sets[s].intensity, kMaxIntensity);
    }
}

bool CWeightLog::ReadKindFields(PageDocument& doc, DayRecord& record) {
    record.start = ReadTimeSelects(doc, "start");
    record.end = ReadTimeSelects(doc, "end");
    BodyPartBlock& block = blocks_[bodyPartShown_];
    // The lists show the current body part here, so its exercises can be read from the page; an
    // unreadable choice keeps the one in the block.
    if (const auto id = PageNumber(doc.GetSelectValue("set1to5"))) block.exercise1to5 = *id;
    if (const auto id = PageNumber(doc.GetSelectValue("set6"))) block.exercise6 = *id;
    StoreBodyPart(doc, bodyPartShown_);
    // The whole of blocks_ is copied, so edits to body parts no longer on the page are part of the
    // record too.
    record.blocks = blocks_;
    return true;
}

void CWeightLog::OnOtherSelect(PageDocument& doc, const std::string& name) {
    if (EqualsNoCase(name, "bodypart")) {
        // The page has already put the new body part's exercises in the lists.
        const int next = PageBodyPart(doc);
        // The old block must be stored before ShowBodyPart overwrites the set fields, and
        // bodyPartShown_ must still name it at this point.
        StoreBodyPart(doc, bodyPartShown_);
        ShowBodyPart(doc, next);
        bodyPartShown_ = next;
    } else if (EqualsNoCase(name, "set1to5") || EqualsNoCase(name, "set6")) {
        // An exercise goes into its block as soon as it is picked, since after a body part switch
        // the lists can no longer tell what was chosen.
        if (const auto id = PageNumber(doc.GetSelectValue(name))) {
            BodyPartBlock& block = blocks_[bodyPartShown_];
            (EqualsNoCase(name, "set6") ? block.exercise6 : block.exercise1to5) = *id;
        }
    }
}

}  // namespace vexlo::logs
