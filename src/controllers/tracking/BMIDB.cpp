#include "BMIDB.h"

#include "TrackingPage.h"
#include "data/QuenbyDB.h"
#include "data/RecordConventions.h"

namespace vexlo {

namespace {
constexpr const char* kTable = "MeasExtDB";

std::optional<CBMIDB::Values> FirstRow(const std::vector<Record>& rows) {
    if (rows.empty()) return std::nullopt;
    const Record& r = rows.front();
    CBMIDB::Values v;
    v.height = static_cast<int>(r.Int("Height").value_or(48));
    v.abdominals = r.Real("Abdominals").value_or(0.0);
    v.forearm = r.Real("Forearm").value_or(0.0);
    v.wrist = r.Real("Wrist").value_or(0.0);
    return v;
}
}  // namespace

std::optional<CBMIDB::Values> CBMIDB::Load(int measurementId) {
    const RowVersioning versioning = RowVersioning::ForTable(owner_.Session(), kTable);
    const std::string version = versioning.Known() ? ", " + versioning.SelectExpression() : "";
    auto rows = owner_.Session().Query("Select *" + version + " from MeasExtDB where MeasurementID = ?",
                                       {std::int64_t{measurementId}});
    version_.reset();
    if (!rows.empty()) version_ = versioning.Take(rows.front());
    return FirstRow(rows);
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

bool CBMIDB::Save(int measurementId, const Values& values, const RowVersion* expected, bool* changedSinceShown) {
    if (changedSinceShown) *changedSinceShown = false;
    const std::int64_t id = measurementId;
    const double abdominals = tracking::AsStoredFloat(values.abdominals);
    const double forearm = tracking::AsStoredFloat(values.forearm);
    const double wrist = tracking::AsStoredFloat(values.wrist);
    const auto stored = owner_.Session().Query("Select Attribute from MeasExtDB where MeasurementID = ?", {id});
    bool written = false;
    if (!stored.empty()) {
        const char attribute = ReadAttribute(stored.front().At(0)) == SyncAttribute::New ? 'N' : 'U';
        std::vector<Value> params{std::int64_t{values.height}, abdominals, forearm, wrist, std::string(1, attribute), id};
        std::string condition = " where MeasurementID = ?";
        // Only while the row is as the page showed it.
        if (expected) {
            const SqlCondition unchanged = RowVersioning::ForTable(owner_.Session(), kTable).Unchanged(*expected);
            condition += unchanged.sql;
            params.insert(params.end(), unchanged.params.begin(), unchanged.params.end());
        }
        const auto changed = owner_.Session().ExecuteCounted(
            "Update MeasExtDB set Height = ?, Abdominals = ?, Forearm = ?, Wrist = ?, Attribute = ?" + condition, params);
        if (!changed) return false;
        if (expected && *changed == 0) {
            if (changedSinceShown) *changedSinceShown = true;
            return false;
        }
        written = true;
    } else {
        written = owner_.Execute(
            "Insert into MeasExtDB (MeasurementID, Height, Abdominals, Forearm, Wrist, HandheldUID, Attribute) "
            "values (?, ?, ?, ?, ?, 0, 'N')",
            {id, std::int64_t{values.height}, abdominals, forearm, wrist});
    }
    // The row as written is the one the page shows from now on.
    if (written) Load(measurementId);
    return written;
}

}  // namespace vexlo
