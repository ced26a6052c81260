#pragma once
// Whether a row is still as it was read. A save names the row it read, and
// the write reaches that row only while every column still holds what the
// page was shown: a change made since by another connection (another desk,
// the handheld conduit) is never overwritten without anyone knowing.
//
// The columns are compared as the engine itself writes them out as text, so a
// float compares as stored whatever the driver and the column's type make of
// it, and NULL differs from every value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"

namespace vexlo {

class DbSession;

// A row's columns as read, in the form the engine compares again.
struct RowVersion {
    std::string text;
    friend bool operator==(const RowVersion&, const RowVersion&) = default;
};

// A condition with its '?' values, to append to a WHERE clause.
struct SqlCondition {
    std::string sql;
    std::vector<Value> params;
};

// The version of the rows of one table.
class RowVersioning {
public:
    // How the engine writes a row out: SQLite's quote() of each column, or
    // the server's text of the whole row value.
    enum class Form { SqliteQuote, ServerRowText };
    RowVersioning() = default;
    RowVersioning(std::vector<Column> columns, Form form);
    // The columns of `table` as the connection describes them; unknown (no
    // versions, no check) when the table cannot be described.
    static RowVersioning ForTable(DbSession& session, std::string_view table);

    [[nodiscard]] bool Known() const { return !columns_.empty(); }
    // What a select adds after its columns ("select *, <this> from ...").
    [[nodiscard]] const std::string& SelectExpression() const { return expression_; }
    // The version of a row read with the table's columns followed by
    // SelectExpression() as the last column ("select *, <expression>", or
    // "select rowid, *, <expression>"); the row gives that column up.
    std::optional<RowVersion> Take(Record& row) const;
    // " AND ..." that holds only while the row is as `version` describes it.
    [[nodiscard]] SqlCondition Unchanged(const RowVersion& version) const;

private:
    std::vector<Column> columns_;
    std::string expression_;
};

// The words a page gives when a save is refused because the record changed
// since it was shown, and what happened to the edits.
inline constexpr const char* kChangedSinceShown = "it was changed on another computer since it was opened";
inline constexpr const char* kEditsKept = "Your changes were not saved; they are still on the page.";

}  // namespace vexlo
