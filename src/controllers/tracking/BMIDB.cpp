/*
 * Keeps the height and three girths that belong to a measurement, in a row found by the
 * measurement's number. Both loads build their result through FirstRow, while Save looks for an
 * existing row first and then updates or inserts.
 */
#include "BMIDB.h"

#include "TrackingPage.h"
#include "data/QuenbyDB.h"
#include "data/RecordConventions.h"

namespace vexlo {

namespace {
// Reads the columns by position, so both select lists must keep the order Height, Abdominals,
// Forearm, Wrist. An empty height becomes 48 and an empty girth 0.
std::optional<CBMIDB::Values> FirstRow(const std::vector<Record>& rows) {
    if (rows.empty()) return std::nullopt;
    const Record& r = rows.front();
    CBMIDB::Values v;
    v.height = static_cast<int>(AsInt(r.At(0)).value_or(48));
    v.abdominals = AsDouble(r.At(1)).value_or(0.0);
    v.forearm = AsDouble(r.At(2)).value_or(0.0);
    v.wrist = AsDouble(r.At(3)).value_or(0.0);
    return v;
}
}  // namespace

std::optional<CBMIDB::Values> CBMIDB::Load(int measurementId) {
    return FirstRow(owner_.Session().Query(
        "Select Height, Abdominals, Forearm, Wrist from MeasExtDB where MeasurementID = ?", {std::int64_t{measurementId}}));
}

// A measurement of another user gives nullopt, just like one without a row, so the caller cannot
// tell the two apart.
std::optional<CBMIDB::Values> CBMIDB::LoadOfUser(int measurementId, int userId) {
    return FirstRow(owner_.Session().Query(
        "Select Height, Abdominals, Forearm, Wrist from MeasExtDB where MeasurementID = ? and MeasurementID in "
        "(Select ID from MeasurementDB where UserID = ?)",
        {std::int64_t{measurementId}, std::int64_t{userId}}));
}

// Also 0 when the query yields no value.
int CBMIDB::Count(int measurementId) {
    return static_cast<int>(owner_.Session()
                                .Count("Select count(*) from MeasExtDB where MeasurementID = ?", {std::int64_t{measurementId}})
                                .value_or(0));
}

bool CBMIDB::Save(int measurementId, const Values& values) {
    const std::int64_t id = measurementId;
    // The girths go through AsStoredFloat before either statement, so an update and an insert
    // store the same value for the same input.
    const double abdominals = tracking::AsStoredFloat(values.abdominals);
    const double forearm = tracking::AsStoredFloat(values.forearm);
    const double wrist = tracking::AsStoredFloat(values.wrist);
    const auto stored = owner_.Session().Query("Select Attribute from MeasExtDB where MeasurementID = ?", {id});
    if (!stored.empty()) {
        // A row still marked new stays 'N' when edited; any other mark becomes 'U'.
        const char attribute = ReadAttribute(stored.front().At(0)) == SyncAttribute::New ? 'N' : 'U';
        return owner_.Execute(
            "Update MeasExtDB set Height = ?, Abdominals = ?, Forearm = ?, Wrist = ?, Attribute = ? where MeasurementID = ?",
            {std::int64_t{values.height}, abdominals, forearm, wrist, std::string(1, attribute), id});
    }
    return owner_.Execute(
        "Insert into MeasExtDB (MeasurementID, Height, Abdominals, Forearm, Wrist, HandheldUID, Attribute) "
        "values (?, ?, ?, ?, ?, 0, 'N')",
        {id, std::int64_t{values.height}, abdominals, forearm, wrist});
}

}  // namespace vexlo
