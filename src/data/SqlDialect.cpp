/*
 * Rewrites a statement in two passes. The first splits it into quoted and plain pieces, runs the
 * pattern replacements on the plain ones and turns bracketed names into double-quoted ones; the
 * second drops the table qualifier from UPDATE statements. Each plain piece is translated alone,
 * so a pattern has to lie wholly within one piece to be found.
 */
#include "SqlDialect.h"

#include <regex>
#include <vector>

namespace vexlo {

namespace {

using std::regex_constants::icase;

// Applies fn to the parts of sql outside quoted literals and identifiers.
template <typename Fn>
std::string OutsideQuotes(std::string_view sql, Fn&& fn) {
    std::string out, plain;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '[') {
            out += fn(plain);
            plain.clear();
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            for (; j < sql.size(); ++j) {
                if (sql[j] == close) {
                    // A doubled quote is an escaped one and does not end the literal: 'O''Brien'
                    // stays one piece. Brackets have no such escape here.
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) { ++j; continue; }
                    break;
                }
            }
            // A literal without a closing quote runs to the end of the statement.
            const size_t end = j < sql.size() ? j + 1 : sql.size();
            std::string quoted(sql.substr(i, end - i));
            if (c == '[') quoted = '"' + quoted.substr(1, quoted.size() - 2) + '"';  // [name] -> "name"
            out += quoted;
            i = end;
        } else {
            plain += c;
            ++i;
        }
    }
    out += fn(plain);
    return out;
}

// Access orders text without regard to case; SQLite needs to be told.
std::string OrderWithoutCase(const std::string& text) {
    static const std::regex kOrderBy(R"(\border\s+by\s+)", icase);
    static const std::regex kTerm(R"(^(\s*)(.*?)(\s+(asc|desc))?(\s*)$)", icase);
    std::smatch m;
    if (!std::regex_search(text, m, kOrderBy)) return text;
    const std::string head = text.substr(0, static_cast<size_t>(m.position(0) + m.length(0)));
    const std::string list = text.substr(head.size());
    std::string out;
    size_t start = 0;
    // With <= an empty last term is still visited; start then becomes size + 1 and ends the loop.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string term = list.substr(start, comma - start);
        std::smatch t;
        // COLLATE has to stand before the direction, so "name desc" becomes "name COLLATE NOCASE
        // desc". An empty term, as when a quoted name follows "order by", is copied unchanged
        // because there is nothing to collate.
        if (std::regex_match(term, t, kTerm) && !t[2].str().empty())
            out += t[1].str() + t[2].str() + " COLLATE NOCASE" + t[3].str() + t[5].str();
        else
            out += term;
        if (comma < list.size()) out += ",";
        start = comma + 1;
    }
    return head + out;
}

std::string TranslatePlain(std::string text, const Date& today) {
    static const std::regex kDeleteStar(R"(\bdelete\s+\*\s+from\b)", icase);
    static const std::regex kToday(R"(\bdate\s*\(\s*\)|\bnow\s*\(\s*\))", icase);
    static const std::regex kDatePlus(R"(\b((?:\w+\.)?date)\s*\+\s*(-?)\s*(\d+)\b)", icase);

    text = std::regex_replace(text, kDeleteStar, "DELETE FROM");
    text = std::regex_replace(text, kToday, "'" + today.ToIso() + "'");
    // "T.date + 7" becomes "date(T.date, '7 days')", and "date + -7" becomes "date(date, '-7
    // days')".
    text = std::regex_replace(text, kDatePlus, "date($1, '$2$3 days')");
    return OrderWithoutCase(text);
}

// SQLite does not accept qualified column names as UPDATE targets
// ("update T set T.date = ..."); the target table's qualifier is dropped.
std::string DropUpdateQualifier(std::string sql) {
    static const std::regex kUpdateTable(R"(^\s*update\s+(\w+)\b)", icase);
    std::smatch m;
    if (!std::regex_search(sql, m, kUpdateTable)) return sql;
    // The word boundary keeps T from matching the end of a longer name, and the lookahead leaves
    // the column name in place: " set T.date = 1" becomes " set date = 1".
    const std::regex qualifier("\\b" + m[1].str() + "\\s*\\.\\s*(?=\\w)", icase);
    const std::string head = m[0].str();
    return head + OutsideQuotes(std::string_view(sql).substr(head.size()),
                                [&](const std::string& part) { return std::regex_replace(part, qualifier, ""); });
}

}  // namespace

std::string ToEngineSql(std::string_view accessSql, const Date& today) {
    // This pass has to come first: the date literals it inserts are already quoted when the
    // qualifier pass splits the text again.
    std::string sql = OutsideQuotes(accessSql, [&](const std::string& part) { return TranslatePlain(part, today); });
    return DropUpdateQualifier(std::move(sql));
}

std::string ToEngineSql(std::string_view accessSql) { return ToEngineSql(accessSql, ProgramClock::Today()); }

}  // namespace vexlo
