#pragma once
// The program writes its statements in the Access dialect it has always used;
// this is the one place that turns them into what the SQLite engine accepts.
// Only the program's own statements pass through here: values from pages go
// in as statement parameters, never as SQL text.
#include <string>
#include <string_view>

#include "platform/ProgramClock.h"

namespace vexlo {

// Translates one statement. `today` stands in for Access's date().
std::string ToEngineSql(std::string_view accessSql, const Date& today);
// As above with the program clock's date.
std::string ToEngineSql(std::string_view accessSql);

}  // namespace vexlo
