#pragma once
// The text of the files the delivered database is built from (db/schema.sql,
// then db/seed/*.sql in name order), embedded at build time.
#include <string_view>
#include <vector>

namespace vexlo {

struct SqlFile {
    std::string_view name;  // "schema.sql", "10_exercises.sql", ...
    std::string_view text;
};

// schema.sql first, then the seed files in the order the delivered database applies them.
const std::vector<SqlFile>& DeliveredSqlFiles();

}  // namespace vexlo
