#include "RowVersion.h"

#include "DbSession.h"

namespace vexlo {

namespace {
std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// One column as text that tells NULL, the empty text and every value apart:
// "-" for NULL, else the value's length, a colon and the value.
std::string ColumnText(const std::string& column, ColumnKind kind) {
    std::string text = "CAST(" + column + " AS TEXT)";
    // An engine may write a float with fewer digits than it holds (SQLite
    // gives 15): what the text leaves out is written after it, so that two
    // neighbouring floats still differ.
    if (kind == ColumnKind::Real)
        text = "(" + text + " || '~' || CAST(" + column + " - CAST(" + text + " AS REAL) AS TEXT))";
    return "CASE WHEN " + column + " IS NULL THEN '-' ELSE length(" + text + ") || ':' || " + text + " END";
}
}  // namespace

RowVersioning::RowVersioning(std::vector<Column> columns) : columns_(std::move(columns)) {
    for (const Column& c : columns_) {
        if (c.kind == ColumnKind::Binary) continue;
        expression_ += (expression_.empty() ? "" : " || ',' || ") + ColumnText(Quoted(c.name), c.kind);
    }
    // A table of byte strings only still has a version expression to select.
    if (expression_.empty()) expression_ = "''";
    expression_ = "(" + expression_ + ")";
}

RowVersioning RowVersioning::ForTable(DbSession& session, std::string_view table) {
    odbc::Statement stmt(session.Connection());
    if (!odbc::Succeeded(stmt.Run("Select * from " + std::string(table) + " where 1 = 0"))) return {};
    return RowVersioning(stmt.DescribeColumns());
}

std::optional<RowVersion> RowVersioning::Take(Record& row) const {
    // The table's columns are the last before the version; a select may put
    // others (a row identity) in front of them.
    if (!Known() || row.Size() < columns_.size() + 1) return std::nullopt;
    const size_t first = row.Size() - 1 - columns_.size();
    RowVersion version;
    version.text = AsText(row.At(row.Size() - 1));
    std::vector<Column> columns = row.Columns();
    columns.pop_back();
    Record shown(std::move(columns));
    for (size_t i = 0; i < shown.Size(); ++i) {
        if (i >= first && columns_[i - first].kind == ColumnKind::Binary) version.bytes.push_back(row.At(i));
        shown.SetAt(i, row.At(i));
    }
    row = std::move(shown);
    return version;
}

SqlCondition RowVersioning::Unchanged(const RowVersion& version) const {
    SqlCondition condition{" AND " + expression_ + " = ?", {version.text}};
    size_t next = 0;
    for (const Column& c : columns_) {
        if (c.kind != ColumnKind::Binary) continue;
        condition.sql += " AND " + Quoted(c.name) + " IS NOT DISTINCT FROM ?";
        condition.params.push_back(next < version.bytes.size() ? version.bytes[next] : Value{});
        ++next;
    }
    return condition;
}

}  // namespace vexlo
