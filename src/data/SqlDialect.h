#pragma once
// The program writes its statements in the Access dialect it has always used;
// this is the one place that turns them into what an engine accepts (the
// engines reach it through Engine::ToEngineSql). Only the program's own
// statements pass through here: values from pages go in as statement
// parameters, never as SQL text.
#include <string>
#include <string_view>

#include "Engine.h"
#include "platform/ProgramClock.h"

namespace vexlo {

// Translates one statement for an engine. `today` stands in for Access's date().
std::string ToEngineSql(EngineKind engine, std::string_view accessSql, const Date& today);
// For the embedded engine (the working database).
std::string ToEngineSql(std::string_view accessSql, const Date& today);
// As above with the program clock's date.
std::string ToEngineSql(std::string_view accessSql);

// Whether a column of a table of the delivered database holds text (as the
// table definitions say); without a table, whether the name is text in every
// table that has it. Unknown names are not text.
bool IsTextColumn(std::string_view table, std::string_view column);
// Whether a table is one of the delivered database's (the ones that have the
// server's row identity), without regard to case.
bool IsDeliveredTable(std::string_view table);

}  // namespace vexlo
