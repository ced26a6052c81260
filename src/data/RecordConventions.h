#pragma once
// The rules every desktop write follows so that the handheld's conduit can
// tell what the desktop created or changed:
//  - insert: ID = next even identifier, HandheldUID = 0, attribute 'N';
//  - update: an 'N' row stays 'N', any other becomes 'U'; ID and HandheldUID
//    are never changed;
//  - delete: only rows still 'N' (the handheld has never seen them).
#include <optional>
#include <string>
#include <string_view>

#include "Value.h"

namespace vexlo {

class CQuenbyDB;

enum class SyncAttribute : char { New = 'N', Updated = 'U', Synchronised = ' ' };

// The synchronisation attribute column of a table, if it has one.
std::optional<std::string> AttributeColumn(std::string_view table);
// Reads a stored attribute whichever form its column keeps it in (78 or "N").
std::optional<SyncAttribute> ReadAttribute(const Value& stored);
// The value to store for an attribute in a column of the given kind.
Value AttributeValue(SyncAttribute attribute, ColumnKind kind);

// Fills ID (when the table has one and `row` leaves it unset), HandheldUID and
// the attribute of a row about to be inserted into `table` through `db`.
void ApplyInsertRules(CQuenbyDB& db, std::string_view table, Record& row);
// Sets the attribute of `row` from the attribute `stored` in the database now.
void ApplyUpdateRules(std::string_view table, const Value& stored, Record& row);
// Inserts `row` through the controller's cursor with the insert rules applied.
bool InsertRecord(CQuenbyDB& db, Record& row);
// Writes `row` over the row at a cursor position: the attribute follows the
// one stored now, and ID and HandheldUID keep their stored values.
bool UpdateRecord(CQuenbyDB& db, int position, Record& row);
// Whether a row with this stored attribute may be deleted on the desktop.
bool MayDelete(const Value& stored);

}  // namespace vexlo
