#include "RowVersion.h"

#include "Engine.h"

#include "DbSession.h"

namespace vexlo {

namespace {
bool IsSynchronisationMark(const std::string& column) {
    return EqualsNoCase(column, "Attribute") || EqualsNoCase(column, "HandheldUID");
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}
}  // namespace

RowVersioning::RowVersioning(std::vector<Column> columns, Form form) : columns_(std::move(columns)) {
    std::string list;
    for (const Column& c : columns_) {
        // A synchronisation marks what it touched (Attribute, HandheldUID);
        // a save reads those afresh (RecordConventions), so a change of them
        // alone is no change of what the page shows.
        if (IsSynchronisationMark(c.name)) continue;
        const std::string column = Quoted(c.name);
        if (form == Form::SqliteQuote) {
            // quote() writes every value as a literal that reads back the same:
            // text quoted (quotes doubled), floats with every digit they need,
            // byte strings in hex, NULL as NULL; the commas between are outside
            // any literal.
            list += (list.empty() ? "quote(" : " || ',' || quote(") + column + ")";
        } else {
            list += (list.empty() ? "" : ", ") + column;
        }
    }
    if (list.empty()) {
        columns_.clear();  // nothing to compare
        return;
    }
    // The server writes a row value as text the same way (floats shortest
    // exact, byte strings in hex, NULL apart from the empty text); its digest
    // keeps the condition short.
    expression_ = form == Form::SqliteQuote ? "(" + list + ")" : "md5(CAST(ROW(" + list + ") AS TEXT))";
}

RowVersioning RowVersioning::ForTable(DbSession& session, std::string_view table) {
    // The columns the program sees (not the server's row identity).
    auto columns = session.Columns("Select * from " + std::string(table) + " where 1 = 0");
    if (columns.empty()) return {};
    const Form form = session.Engine().Kind() == EngineKind::Postgres ? Form::ServerRowText : Form::SqliteQuote;
    return RowVersioning(std::move(columns), form);
}

std::optional<RowVersion> RowVersioning::Take(Record& row) const {
    // The table's columns are the last before the version; a select may put
    // others (a row identity) in front of them.
    if (!Known() || row.Size() < columns_.size() + 1) return std::nullopt;
    RowVersion version{AsText(row.At(row.Size() - 1))};
    std::vector<Column> columns = row.Columns();
    columns.pop_back();
    Record shown(std::move(columns));
    for (size_t i = 0; i < shown.Size(); ++i) shown.SetAt(i, row.At(i));
    row = std::move(shown);
    return version;
}

SqlCondition RowVersioning::Unchanged(const RowVersion& version) const {
    return SqlCondition{" AND " + expression_ + " = ?", {version.text}};
}

}  // namespace vexlo
