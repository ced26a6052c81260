#include "SqlDialect.h"

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>
#include <vector>

namespace vexlo {

namespace {

using std::regex_constants::icase;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A statement with its quoted literals and identifiers set aside, so that the
// rules below only ever see the program's own words. Each quoted part becomes
// "\x01<n>\x02", which no rule matches.
struct Masked {
    std::string text;
    std::vector<std::string> quoted;

    [[nodiscard]] std::string Restore() const {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\x01') {
                out += text[i];
                continue;
            }
            const size_t end = text.find('\x02', i);
            out += quoted.at(std::stoul(text.substr(i + 1, end - i - 1)));
            i = end;
        }
        return out;
    }
};

// [name] becomes "name". The server's tables are made with unquoted names,
// which it keeps in lower case: an Access [name] is such a name, so it goes
// to the server in lower case. A "name" stays as written (the standard
// meaning: the program quotes the names the server gave it).
Masked Mask(std::string_view sql, bool lowerCaseNames) {
    Masked m;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c != '\'' && c != '"' && c != '[') {
            m.text += c;
            ++i;
            continue;
        }
        const char close = c == '[' ? ']' : c;
        size_t j = i + 1;
        for (; j < sql.size(); ++j) {
            if (sql[j] == close) {
                if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) { ++j; continue; }
                break;
            }
        }
        const size_t end = j < sql.size() ? j + 1 : sql.size();
        std::string quoted(sql.substr(i, end - i));
        if (c == '[') quoted = '"' + (lowerCaseNames ? Lower(quoted.substr(1, quoted.size() - 2))
                                                     : quoted.substr(1, quoted.size() - 2)) + '"';
        m.text += '\x01' + std::to_string(m.quoted.size()) + '\x02';
        m.quoted.push_back(std::move(quoted));
        i = end;
    }
    return m;
}

// The statement with everything inside parentheses blanked out (same length),
// so that searches find only the words of the statement itself, not of a
// subquery or a function's arguments.
std::string TopLevel(const std::string& text) {
    std::string out = text;
    int depth = 0;
    for (char& c : out) {
        if (c == '(') { ++depth; continue; }
        if (c == ')') { depth = depth > 0 ? depth - 1 : 0; continue; }
        if (depth > 0) c = ' ';
    }
    return out;
}

// Splits at the commas of the statement itself.
std::vector<std::string> SplitTopLevel(const std::string& list) {
    std::vector<std::string> out;
    const std::string top = TopLevel(list);
    size_t start = 0;
    for (size_t i = 0; i <= top.size(); ++i) {
        if (i == top.size() || top[i] == ',') {
            out.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// The one table a plain query reads (no join, no grouping, no aggregate):
// the query whose rows come in the table's own order.
struct QueryShape {
    bool isSelect = false;
    std::string table;       // empty unless the query reads exactly one table
    bool plainRows = false;  // rows of that table, not groups or aggregates
};

QueryShape ShapeOf(const std::string& text) {
    static const std::regex kSelect(
        R"(^\s*select\s+([\s\S]*?)\s+from\s+(\w+)(?:\s+(?:as\s+)?(\w+))?\s*(,|\bjoin\b|\bwhere\b|\border\b|\bgroup\b|\blimit\b|$))",
        icase);
    static const std::regex kAggregate(R"(\b(count|max|min|sum|avg|total|group_concat|string_agg)\s*\(|\bdistinct\b)", icase);
    static const std::regex kGrouping(R"(\bgroup\s+by\b|\bunion\b|\bhaving\b)", icase);
    static const std::set<std::string> kClauseWords = {"where", "order", "group", "limit", "join", "inner", "left"};
    QueryShape shape;
    const std::string top = TopLevel(text);
    std::smatch m;
    static const std::regex kStartsWithSelect(R"(^\s*select\b)", icase);
    shape.isSelect = std::regex_search(top, kStartsWithSelect);
    if (!std::regex_search(top, m, kSelect)) return shape;
    if (m[3].matched && kClauseWords.count(Lower(m[3].str()))) return shape;
    if (m[4].str() == "," || Lower(m[4].str()) == "join") return shape;
    shape.table = m[2].str();
    shape.plainRows = !std::regex_search(m[1].str(), kAggregate) && !std::regex_search(top, kGrouping);
    return shape;
}

// The columns of every table, true for the text ones, from the table
// definitions the delivered database is built from (embedded at build time).
using TableColumns = std::map<std::string, std::map<std::string, bool>>;
const TableColumns& ColumnsByTable() {
    static const TableColumns columns = [] {
        static const char kSchema[] =
#include "SchemaText.inc"
            ;
        TableColumns out;
        static const std::regex kTable(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\)\s*;)", icase);
        static const std::regex kColumn(R"((?:^|\n)\s*(\w+)\s+(\w+))");
        const std::string schema(kSchema);
        for (std::sregex_iterator t(schema.begin(), schema.end(), kTable), end; t != end; ++t) {
            auto& table = out[Lower((*t)[1].str())];
            const std::string body = (*t)[2].str();
            for (std::sregex_iterator c(body.begin(), body.end(), kColumn); c != end; ++c)
                table[Lower((*c)[1].str())] = Lower((*c)[2].str()) == "text";
        }
        return out;
    }();
    return columns;
}

// Whether a table is one of the delivered database's: on the server those
// have the hidden row identity (a table the program makes for itself, the
// photo files', has keys of its own).
}  // namespace

bool IsDeliveredTable(std::string_view table) { return ColumnsByTable().count(Lower(table)) > 0; }

namespace {

// Whether an ORDER BY term is a text column of the statement's table.
bool IsTextTerm(const std::string& term, const std::string& table) {
    static const std::regex kColumnRef(R"(^(?:(\w+)\s*\.\s*)?(\w+)$)");
    std::smatch m;
    if (!std::regex_match(term, m, kColumnRef)) return false;
    return IsTextColumn(m[1].matched ? m[1].str() : table, m[2].str());
}

enum class Ordering { NoCase, ServerText };

// Access orders text without regard to case. SQLite is told so with a
// collation that ignores anything but text. The server compares text in the
// database's collation and refuses lower() on a number, so only the text
// columns are wrapped, with the byte order SQLite uses; ties then keep the
// order the rows were stored in, as they do on SQLite.
std::string RewriteOrderBy(const std::string& text, Ordering ordering, const QueryShape& shape) {
    static const std::regex kOrderBy(R"(\border\s+by\s+)", icase);
    static const std::regex kLimit(R"(\blimit\b)", icase);
    static const std::regex kTerm(R"(^(\s*)([\s\S]*?)(\s+(asc|desc))?(\s*)$)", icase);
    const std::string top = TopLevel(text);
    std::smatch m;
    if (!std::regex_search(top, m, kOrderBy)) return text;
    const size_t listStart = static_cast<size_t>(m.position(0) + m.length(0));
    size_t listEnd = text.size();
    std::smatch limit;
    const std::string afterList = top.substr(listStart);
    if (std::regex_search(afterList, limit, kLimit)) listEnd = listStart + static_cast<size_t>(limit.position(0));
    std::string out;
    bool first = true;
    for (const std::string& term : SplitTopLevel(text.substr(listStart, listEnd - listStart))) {
        if (!first) out += ",";
        first = false;
        std::smatch t;
        if (!std::regex_match(term, t, kTerm) || t[2].str().empty()) {
            out += term;
            continue;
        }
        std::string expression = t[2].str();
        if (ordering == Ordering::NoCase) expression += " COLLATE NOCASE";
        else if (IsTextTerm(expression, shape.table)) expression = "lower(" + expression + ") COLLATE \"C\"";
        out += t[1].str() + expression + t[3].str() + t[5].str();
    }
    if (ordering == Ordering::ServerText && shape.plainRows && IsDeliveredTable(shape.table)) {
        // Keep the trailing blanks after the tie-break, where they were.
        const size_t kept = out.find_last_not_of(" \t\r\n");
        const std::string tail = kept == std::string::npos ? "" : out.substr(kept + 1);
        out = out.substr(0, out.size() - tail.size()) + ", " + kServerRowColumn + tail;
    }
    return text.substr(0, listStart) + out + text.substr(listEnd);
}

// A plain query of one table without ORDER BY: on the server it gets the
// stored order, which SQLite gives by itself (the program relies on it: two
// queries with the same condition see the rows in the same order).
std::string KeepStoredOrder(const std::string& text, const QueryShape& shape) {
    static const std::regex kOrderBy(R"(\border\s+by\b)", icase);
    static const std::regex kLimit(R"(\blimit\b)", icase);
    if (!shape.isSelect || !shape.plainRows || !IsDeliveredTable(shape.table)) return text;
    const std::string top = TopLevel(text);
    if (std::regex_search(top, kOrderBy)) return text;
    const std::string order = std::string(" ORDER BY ") + kServerRowColumn;
    std::smatch limit;
    if (std::regex_search(top, limit, kLimit)) {
        const auto at = static_cast<size_t>(limit.position(0));
        return text.substr(0, at) + order.substr(1) + " " + text.substr(at);
    }
    const size_t kept = text.find_last_not_of(" \t\r\n;");
    const size_t cut = kept == std::string::npos ? 0 : kept + 1;
    return text.substr(0, cut) + order + text.substr(cut);
}

// SQLite gives the groups of a GROUP BY in the order of their keys, the
// server in no particular order: without an ORDER BY of its own a grouped
// query is ordered by its groups.
std::string OrderGroups(const std::string& text, const QueryShape& shape) {
    static const std::regex kGroupBy(R"(\bgroup\s+by\s+)", icase);
    static const std::regex kGroupEnd(R"(\bhaving\b|\blimit\b)", icase);
    static const std::regex kOrderBy(R"(\border\s+by\b)", icase);
    if (!shape.isSelect) return text;
    const std::string top = TopLevel(text);
    std::smatch m;
    if (!std::regex_search(top, m, kGroupBy) || std::regex_search(top, kOrderBy)) return text;
    const auto listStart = static_cast<size_t>(m.position(0) + m.length(0));
    const std::string after = top.substr(listStart);
    std::smatch end;
    const size_t listEnd = std::regex_search(after, end, kGroupEnd) ? listStart + static_cast<size_t>(end.position(0))
                                                                     : text.find_last_not_of(" \t\r\n;") + 1;
    std::string keys = text.substr(listStart, listEnd - listStart);
    keys.erase(keys.find_last_not_of(" \t\r\n") + 1);
    // The ORDER BY goes after HAVING, before LIMIT.
    static const std::regex kLimit(R"(\blimit\b)", icase);
    std::smatch limit;
    size_t at = text.find_last_not_of(" \t\r\n;") + 1;
    if (std::regex_search(top, limit, kLimit)) at = static_cast<size_t>(limit.position(0));
    std::string head = text.substr(0, at);
    const bool spaced = !head.empty() && std::isspace(static_cast<unsigned char>(head.back()));
    return head + (spaced ? "" : " ") + "ORDER BY " + keys + (spaced ? " " : "") + text.substr(at);
}

// A count (or another aggregate) of one table's rows is one row: SQLite
// ignores an ORDER BY of it (the cursor counts with its select's suffix),
// the server refuses it.
std::string DropAggregateOrder(const std::string& text, const QueryShape& shape) {
    static const std::regex kOrderBy(R"(\border\s+by\b)", icase);
    static const std::regex kGroupBy(R"(\bgroup\s+by\b)", icase);
    static const std::regex kLimit(R"(\blimit\b)", icase);
    if (!shape.isSelect || shape.table.empty() || shape.plainRows) return text;
    const std::string top = TopLevel(text);
    std::smatch m;
    if (std::regex_search(top, kGroupBy) || !std::regex_search(top, m, kOrderBy)) return text;
    const auto start = static_cast<size_t>(m.position(0));
    size_t end = text.size();
    std::smatch limit;
    const std::string after = top.substr(start);
    if (std::regex_search(after, limit, kLimit)) end = start + static_cast<size_t>(limit.position(0));
    std::string head = text.substr(0, start);
    head.erase(head.find_last_not_of(" \t\r\n") + 1);
    return head + (end < text.size() ? " " + text.substr(end) : std::string());
}

// A subquery in FROM needs a name on the server; SQLite does without.
std::string NameSubqueries(const std::string& text) {
    static const std::regex kFromParen(R"(\bfrom\s*\()", icase);
    static const std::regex kNamed(R"(^\s*(as\b|(?!(where|order|group|limit|having|union|join|inner|left|on)\b)[a-z_]))", icase);
    std::string out;
    size_t done = 0;
    int named = 0;
    for (std::sregex_iterator f(text.begin(), text.end(), kFromParen), end; f != end; ++f) {
        const size_t open = static_cast<size_t>(f->position(0) + f->length(0)) - 1;
        if (open < done) continue;
        int depth = 0;
        size_t close = open;
        for (; close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            else if (text[close] == ')' && --depth == 0) break;
        }
        if (close >= text.size()) break;
        out += text.substr(done, close + 1 - done);
        done = close + 1;
        if (!std::regex_search(text.substr(done), kNamed))
            out += " AS vexlo_subquery" + std::to_string(++named);
    }
    return out + text.substr(done);
}

// The cursor's row identity: SQLite's rowid, the server's identity column.
// In the select list it keeps the name rowid (so that "Select rowid, *" has
// it once under that name and the hidden column, from *, is left out).
std::string ServerRowIdentity(const std::string& text) {
    static const std::regex kRowid(R"(\browid\b)", icase);
    static const std::regex kSelectList(R"(^(\s*select\s+)([\s\S]*?)(\s+from\b))", icase);
    const std::string column = kServerRowColumn;
    std::smatch m;
    const std::string top = TopLevel(text);
    if (!std::regex_search(top, m, kSelectList)) return std::regex_replace(text, kRowid, column);
    const auto start = static_cast<size_t>(m.position(2));
    const auto length = static_cast<size_t>(m.length(2));
    return text.substr(0, start) + std::regex_replace(text.substr(start, length), kRowid, column + " AS rowid") +
           std::regex_replace(text.substr(start + length), kRowid, column);
}

// SQLite does not accept qualified column names as UPDATE targets
// ("update T set T.date = ..."), nor does the server; the target table's
// qualifier is dropped.
std::string DropUpdateQualifier(const std::string& sql) {
    static const std::regex kUpdateTable(R"(^\s*update\s+(\w+)\b)", icase);
    std::smatch m;
    if (!std::regex_search(sql, m, kUpdateTable)) return sql;
    const std::regex qualifier("\\b" + m[1].str() + "\\s*\\.\\s*(?=\\w)", icase);
    const std::string head = m[0].str();
    return head + std::regex_replace(sql.substr(head.size()), qualifier, "");
}

std::string ToSqlite(std::string_view accessSql, const Date& today) {
    static const std::regex kDeleteStar(R"(\bdelete\s+\*\s+from\b)", icase);
    static const std::regex kToday(R"(\bdate\s*\(\s*\)|\bnow\s*\(\s*\))", icase);
    static const std::regex kDatePlus(R"(\b((?:\w+\.)?date)\s*\+\s*(-?)\s*(\d+)\b)", icase);
    Masked m = Mask(accessSql, false);
    std::string text = std::regex_replace(m.text, kDeleteStar, "DELETE FROM");
    text = std::regex_replace(text, kToday, "'" + today.ToIso() + "'");
    text = std::regex_replace(text, kDatePlus, "date($1, '$2$3 days')");
    text = RewriteOrderBy(text, Ordering::NoCase, ShapeOf(text));
    m.text = DropUpdateQualifier(text);
    return m.Restore();
}

std::string ToPostgres(std::string_view accessSql, const Date& today) {
    static const std::regex kDeleteStar(R"(\bdelete\s+\*\s+from\b)", icase);
    static const std::regex kToday(R"(\bdate\s*\(\s*\)|\bnow\s*\(\s*\))", icase);
    // Dates are stored as text 'YYYY-MM-DD' on both engines (copies between
    // them, and the archives, stay the same); arithmetic reads them as dates.
    static const std::regex kDatePlus(R"(\b((?:\w+\.)?date)\s*\+\s*(-?)\s*(\d+)\b)", icase);
    // Yes/no is stored as 0 or 1 in integer columns; the server has no
    // comparison of an integer with a boolean.
    static const std::regex kTrue(R"(\btrue\b)", icase);
    static const std::regex kFalse(R"(\bfalse\b)", icase);
    // SQLite's IS compares anything, NULL included; the server spells it out.
    static const std::regex kIsNotParam(R"(\bis\s+not\s+\?)", icase);
    static const std::regex kIsParam(R"(\bis\s+\?)", icase);
    // LIKE ignores the case of letters in Access and SQLite, not on the server.
    static const std::regex kLike(R"(\blike\b)", icase);
    Masked m = Mask(accessSql, true);
    std::string text = std::regex_replace(m.text, kDeleteStar, "DELETE FROM");
    // The literal is set aside like the statement's own, so no rule reads it.
    m.quoted.push_back("'" + today.ToIso() + "'");
    text = std::regex_replace(text, kToday, '\x01' + std::to_string(m.quoted.size() - 1) + '\x02');
    text = std::regex_replace(text, kDatePlus, "to_char(CAST(NULLIF($1, '') AS date) + $2$3, 'YYYY-MM-DD')");
    text = std::regex_replace(text, kTrue, "1");
    text = std::regex_replace(text, kFalse, "0");
    text = std::regex_replace(text, kIsNotParam, "IS DISTINCT FROM ?");
    text = std::regex_replace(text, kIsParam, "IS NOT DISTINCT FROM ?");
    text = std::regex_replace(text, kLike, "ILIKE");
    text = ServerRowIdentity(text);
    text = NameSubqueries(text);
    const QueryShape shape = ShapeOf(text);
    text = DropAggregateOrder(text, shape);
    text = OrderGroups(text, shape);
    text = RewriteOrderBy(text, Ordering::ServerText, shape);
    text = KeepStoredOrder(text, shape);
    m.text = DropUpdateQualifier(text);
    return m.Restore();
}

}  // namespace

bool IsTextColumn(std::string_view table, std::string_view column) {
    const auto& tables = ColumnsByTable();
    const std::string name = Lower(column);
    if (!table.empty()) {
        const auto t = tables.find(Lower(table));
        if (t != tables.end()) {
            const auto c = t->second.find(name);
            return c != t->second.end() && c->second;
        }
    }
    // No table, or a name that is not a table (an alias): text when it is
    // text in every table that has it.
    bool text = false, other = false;
    for (const auto& [_, columns] : tables) {
        if (const auto c = columns.find(name); c != columns.end()) (c->second ? text : other) = true;
    }
    return text && !other;
}

namespace {

// The program runs the same few hundred statements over and over (values go
// in as parameters), and a translation takes tens of microseconds of regular
// expressions: each statement is translated once per engine and day. One
// cache a thread, as connections are used from more than one.
const std::string& Translated(EngineKind engine, std::string_view accessSql, const Date& today) {
    constexpr std::size_t kMostStatements = 4096;
    struct Cache {
        Date day;
        std::unordered_map<std::string, std::string> statements[2];
    };
    thread_local Cache cache;
    if (cache.day != today) {
        for (auto& statements : cache.statements) statements.clear();
        cache.day = today;
    }
    auto& statements = cache.statements[engine == EngineKind::Postgres ? 1 : 0];
    std::string key(accessSql);
    if (const auto found = statements.find(key); found != statements.end()) return found->second;
    if (statements.size() >= kMostStatements) statements.clear();  // statements built from numbers
    std::string sql = engine == EngineKind::Postgres ? ToPostgres(accessSql, today) : ToSqlite(accessSql, today);
    return statements.emplace(std::move(key), std::move(sql)).first->second;
}

}  // namespace

std::string ToEngineSql(EngineKind engine, std::string_view accessSql, const Date& today) {
    return Translated(engine, accessSql, today);
}

std::string ToEngineSql(std::string_view accessSql, const Date& today) {
    return Translated(EngineKind::Sqlite, accessSql, today);
}

std::string ToEngineSql(std::string_view accessSql) { return ToEngineSql(accessSql, ProgramClock::Today()); }

}  // namespace vexlo
