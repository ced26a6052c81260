/*
 * Converts stored values between integer, floating-point and text forms, and implements the record
 * that pairs columns with values. The numeric conversions return nullopt for anything that is not
 * wholly a number, and AsInt falls back on AsDouble for text. A record keeps a set flag beside
 * each value, so a column set to null differs from one never set.
 */
#include "Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vexlo {

namespace {
const Value kNull{};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<std::int64_t> AsInt(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::trunc(*d));
    if (auto s = std::get_if<std::string>(&v)) {
        const std::string_view t = Trim(*s);
        std::int64_t out = 0;
        // Integer parsing comes first because a double cannot hold every 64-bit integer exactly.
        // Parsing must consume the whole trimmed text: " 78 " gives 78, "12abc" fails, and "-12.9"
        // falls through to the double and is truncated to -12.
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return out;
        if (auto d = AsDouble(v)) return static_cast<std::int64_t>(std::trunc(*d));
    }
    return std::nullopt;
}

std::optional<double> AsDouble(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(&v)) {
        const std::string_view t = Trim(*s);
        double out = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return out;
    }
    return std::nullopt;
}

std::string AsText(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so 0.1 gives "0.1" and 2.0 gives "2".
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, p) : std::string();
    }
    if (auto b = std::get_if<Blob>(&v)) return std::string(b->begin(), b->end());
    return {};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The sizes are read from columns_ after the move, so columns_ must be declared before values_ and
// set_.
Record::Record(std::vector<Column> columns)
    : columns_(std::move(columns)), values_(columns_.size()), set_(columns_.size(), false) {}

std::optional<size_t> Record::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (EqualsNoCase(columns_[i].name, name)) return i;
    }
    return std::nullopt;
}

// An unknown column reads as null, just like a known one holding null; callers that need the
// difference use IndexOf.
const Value& Record::Get(std::string_view name) const {
    auto i = IndexOf(name);
    return i ? values_[*i] : kNull;
}

// Setting null also marks the column as set. An index out of range throws std::out_of_range.
void Record::SetAt(size_t index, Value v) {
    values_.at(index) = std::move(v);
    set_.at(index) = true;
}

bool Record::Set(std::string_view name, Value v) {
    auto i = IndexOf(name);
    if (!i) return false;
    SetAt(*i, std::move(v));
    return true;
}

}  // namespace vexlo
