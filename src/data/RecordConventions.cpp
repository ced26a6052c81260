/*
 * Puts the synchronisation marks on rows on their way into the database. InsertRecord and
 * UpdateRecord apply the matching rules to the caller's Record and then hand it to the CQuenbyDB
 * cursor, so the caller's row comes back changed. The rules find the mark column through
 * AttributeColumn, decode the stored mark with ReadAttribute and encode the new one with
 * AttributeValue.
 */
#include "RecordConventions.h"

#include "QuenbyDB.h"

namespace vexlo {

namespace {
struct AttributeName {
    const char* table;
    const char* column;
};
// Tables whose attribute column is not called "Attribute".
constexpr AttributeName kOwnNames[] = {
    {"DailyLowerBodyDB", "RecAttribute"},
    {"DailyUpperBodyDB", "RecordAttr"},
    {"ExSetupDB", "ExAttribute"},
    {"WeightsDB", "WtAttributes"},
};
constexpr const char* kSynchronisedTables[] = {
    "UserDB",      "UserMoreInfoDB", "MealsSetupDB", "DailyAerobicsDB", "DailyMealsDB", "MealExtDB",
    "MealPortionsDB", "MeasurementDB", "MeasExtDB",  "MeasBitmapDB",    "IrrMeasDB",    "SleepDB",
};
// These compute their identifiers from per-user ranges instead of NextId.
constexpr const char* kOwnIdentifierRule[] = {"MealExtDB", "MealPortionsDB"};

template <typename List>
bool Contains(const List& list, std::string_view table) {
    for (const char* t : list)
        if (EqualsNoCase(t, table)) return true;
    return false;
}

// A column the row lacks is skipped, so the same rule serves tables of different shapes.
void SetIfPresent(Record& row, std::string_view column, Value v) {
    if (auto i = row.IndexOf(column)) row.SetAt(*i, std::move(v));
}
}  // namespace

std::optional<std::string> AttributeColumn(std::string_view table) {
    for (const auto& n : kOwnNames)
        if (EqualsNoCase(n.table, table)) return n.column;
    if (Contains(kSynchronisedTables, table)) return "Attribute";
    return std::nullopt;
}

std::optional<SyncAttribute> ReadAttribute(const Value& stored) {
    std::optional<std::int64_t> code;
    if (auto s = std::get_if<std::string>(&stored)) {
        // One character is taken as the mark itself, "N" giving 78; other text is read as a
        // number, "78" giving 78 too. A lone digit such as "7" becomes 55 and matches no mark.
        if (s->size() == 1) code = static_cast<unsigned char>((*s)[0]);
        else code = AsInt(stored);
    } else {
        code = AsInt(stored);
    }
    if (!code) return std::nullopt;
    switch (*code) {
        case 'N': return SyncAttribute::New;
        case 'U': return SyncAttribute::Updated;
        case ' ': return SyncAttribute::Synchronised;
        default: return std::nullopt;
    }
}

// New is stored as "N" in a text column and as 78 in any other, the two forms ReadAttribute
// accepts.
Value AttributeValue(SyncAttribute attribute, ColumnKind kind) {
    const char c = static_cast<char>(attribute);
    if (kind == ColumnKind::Text) return std::string(1, c);
    return static_cast<std::int64_t>(c);
}

void ApplyInsertRules(CQuenbyDB& db, std::string_view table, Record& row) {
    if (auto id = row.IndexOf("ID"); id && !row.IsSet(*id) && !Contains(kOwnIdentifierRule, table))
        row.SetAt(*id, static_cast<std::int64_t>(db.Session().NextId(table)));
    SetIfPresent(row, "HandheldUID", std::int64_t{0});
    if (auto column = AttributeColumn(table))
        if (auto i = row.IndexOf(*column))
            row.SetAt(*i, AttributeValue(SyncAttribute::New, row.Columns()[*i].kind));
}

void ApplyUpdateRules(std::string_view table, const Value& stored, Record& row) {
    const auto column = AttributeColumn(table);
    if (!column) return;
    const auto i = row.IndexOf(*column);
    if (!i) return;
    // A stored mark that cannot be read compares unequal to New, so the row becomes Updated.
    const SyncAttribute next =
        ReadAttribute(stored) == SyncAttribute::New ? SyncAttribute::New : SyncAttribute::Updated;
    row.SetAt(*i, AttributeValue(next, row.Columns()[*i].kind));
}

bool InsertRecord(CQuenbyDB& db, Record& row) {
    ApplyInsertRules(db, db.TableName(), row);
    return db.AddRow(row);
}

bool UpdateRecord(CQuenbyDB& db, int position, Record& row) {
    const auto stored = db.PeekRow(position);
    if (!stored) return false;
    // Whatever the caller put in these two columns is dropped before the write.
    for (const char* fixed : {"ID", "HandheldUID"})
        if (auto i = row.IndexOf(fixed)) row.Unset(*i);
    if (auto column = AttributeColumn(db.TableName())) ApplyUpdateRules(db.TableName(), stored->Get(*column), row);
    return db.UpdateRow(position, row);
}

// An unknown mark reads as nullopt, which does not equal New, so such a row is refused.
bool MayDelete(const Value& stored) { return ReadAttribute(stored) == SyncAttribute::New; }

}  // namespace vexlo
