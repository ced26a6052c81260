#pragma once
// Column values as they travel between the program and the database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexlo {

using Blob = std::vector<unsigned char>;
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }
// Reads a value as a number or text whatever form the engine returned it in.
std::optional<std::int64_t> AsInt(const Value& v);
std::optional<double> AsDouble(const Value& v);
std::string AsText(const Value& v);

bool EqualsNoCase(std::string_view a, std::string_view b);

// How a column stores its values.
enum class ColumnKind { Integer, Real, Text, Binary };

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
};

// One row: the table's columns in table order with their values. Columns are
// found by name without regard to case, as the pages and the tables spell them
// differently.
class Record {
public:
    Record() = default;
    explicit Record(std::vector<Column> columns);

    [[nodiscard]] const std::vector<Column>& Columns() const { return columns_; }
    [[nodiscard]] size_t Size() const { return values_.size(); }
    [[nodiscard]] std::optional<size_t> IndexOf(std::string_view name) const;
    [[nodiscard]] bool Has(std::string_view name) const { return IndexOf(name).has_value(); }

    [[nodiscard]] const Value& At(size_t index) const { return values_.at(index); }
    [[nodiscard]] const Value& Get(std::string_view name) const;
    void SetAt(size_t index, Value v);
    // Leaves a column out of the next write.
    void Unset(size_t index) { set_.at(index) = false; }
    // Sets a column by name; false when the table has no such column.
    bool Set(std::string_view name, Value v);

    [[nodiscard]] std::optional<std::int64_t> Int(std::string_view name) const { return AsInt(Get(name)); }
    [[nodiscard]] std::string Text(std::string_view name) const { return AsText(Get(name)); }
    [[nodiscard]] std::optional<double> Real(std::string_view name) const { return AsDouble(Get(name)); }

    // Columns whose values were set since construction (the ones an insert names).
    [[nodiscard]] bool IsSet(size_t index) const { return set_.at(index); }

private:
    std::vector<Column> columns_;
    std::vector<Value> values_;
    std::vector<bool> set_;
};

}  // namespace vexlo
