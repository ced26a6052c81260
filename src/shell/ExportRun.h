#pragma once
// The command-line export (--export-csv FOLDER [--user ID]): writes the
// working database's data (in server mode the server's, without touching the
// working folder) as CSV files and ends, without a window, a display
// or the single-instance channel, so it also runs beside a running program.
#include "platform/CommandLine.h"

namespace vexlo::shell {

// Exit status: 0 when every file was written, 1 when the database or the
// folder could not be used, 2 for a user that does not exist. What was
// written goes to standard output, a failure to standard error.
int RunCsvExport(const platform::CommandLine& commandLine);

}  // namespace vexlo::shell
