#include "UserMoreInfoDB.h"

#include <cstdio>
#include <string>

#include "data/QuenbyDB.h"
#include "data/RecordConventions.h"
#include "data/Value.h"

namespace vexlo {

namespace {
constexpr const char* kTable = "UserMoreInfoDB";

// Accepts "1980-05-07" and refuses "1980-13-01". The day is checked against 31 whatever the month,
// and the output values may be changed even when the result is false.
bool ParseDate(const std::string& text, int& year, int& month, int& day) {
    return std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) == 3 && month >= 1 && month <= 12 && day >= 1 &&
           day <= 31;
}

// Pads with zeros, so 1980, 5 and 7 give "1980-05-07", which ParseDate reads back.
std::string FormatDate(int year, int month, int day) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}
}  // namespace

bool CUserMoreInfoDB::Read(int userId) {
    loaded_ = false;
    version_.reset();
    const RowVersioning versioning = RowVersioning::ForTable(owner_.Session(), kTable);
    const std::string version = versioning.Known() ? ", " + versioning.SelectExpression() : "";
    auto rows = owner_.Session().Query("Select *" + version + " from UserMoreInfoDB where UserID = ?",
                                       {std::int64_t{userId}});
    if (rows.empty()) return false;
    Record& row = rows.front();
    version_ = versioning.Take(row);
    int year = 0, month = 0, day = 0;
    if (!ParseDate(row.Text("BirthDate"), year, month, day)) return false;
    userId_ = userId;
    year_ = static_cast<std::int16_t>(year);
    month_ = static_cast<std::int16_t>(month);
    day_ = static_cast<std::int16_t>(day);
    gender_ = static_cast<int>(row.Int("Gender").value_or(Mr));
    loaded_ = true;
    return true;
}

void CUserMoreInfoDB::Set(int userId, int year, int month, int day, int gender) {
    userId_ = userId;
    year_ = static_cast<std::int16_t>(year);
    month_ = static_cast<std::int16_t>(month);
    day_ = static_cast<std::int16_t>(day);
    gender_ = gender;
}

bool CUserMoreInfoDB::Write() {
    DbSession& db = owner_.Session();
    const std::vector<Value> key{std::int64_t{userId_}};
    const std::string date = FormatDate(year_, month_, day_);
    const auto rows = db.Query("Select * from UserMoreInfoDB where UserID = ?", key);
    changedSinceShown_ = false;
    if (!rows.empty()) {
        Record row = rows.front();
        ApplyUpdateRules(kTable, rows.front().Get("Attribute"), row);
        std::vector<Value> params{date, std::int64_t{gender_}, row.Get("Attribute"), std::int64_t{userId_}};
        std::string condition = " WHERE UserID = ?";
        // Only while the row is as the page showed it.
        if (expected_) {
            const SqlCondition unchanged = RowVersioning::ForTable(db, kTable).Unchanged(*expected_);
            condition += unchanged.sql;
            params.insert(params.end(), unchanged.params.begin(), unchanged.params.end());
        }
        const auto changed =
            db.ExecuteCounted("UPDATE UserMoreInfoDB SET BirthDate = ?, Gender = ?, Attribute = ?" + condition, params);
        if (!changed) return false;
        changedSinceShown_ = expected_ && *changed == 0;
        return !changedSinceShown_;
    }
    Record row({{"UserID", ColumnKind::Integer},
                {"BirthDate", ColumnKind::Text},
                {"Gender", ColumnKind::Integer},
                {"HandheldUID", ColumnKind::Integer},
                {"Attribute", ColumnKind::Integer}});
    row.Set("UserID", std::int64_t{userId_});
    row.Set("BirthDate", date);
    row.Set("Gender", std::int64_t{gender_});
    ApplyInsertRules(owner_, kTable, row);
    return db.Execute(
        "INSERT INTO UserMoreInfoDB (UserID, BirthDate, Gender, HandheldUID, Attribute) VALUES (?, ?, ?, ?, ?)",
        {row.Get("UserID"), row.Get("BirthDate"), row.Get("Gender"), row.Get("HandheldUID"), row.Get("Attribute")});
}

}  // namespace vexlo
