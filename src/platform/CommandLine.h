#pragma once
// The program's command line.
//
// "ShellMin" (start hidden), "Embedding" and "Automation" (automation server)
// are flags: one leading "/" or "-", then the word in any letter case. The
// bare word, or the word with anything added, is not the flag and is kept in
// `others` like any other argument.
//
// For the program's own use (screenshots, the scenario runner):
//   --screenshot FILE   (or --screenshot=FILE)
//   --page NAME         (or --page=NAME)
//   --print-pdf FILE    (or --print-pdf=FILE): prints the page to a PDF file
//                       through the page's own print_report() and ends
//   --export-csv FOLDER (or --export-csv=FOLDER): writes the data as CSV
//                       files into FOLDER and ends
//   --user ID           (or --user=ID): with --export-csv, only this user
// These are matched exactly; a missing or empty value is an error.
//
// The data source and the tools that move databases:
//   --data-source "CONNECTION STRING"  (or --data-source=...): an ODBC data
//                       source on a PostgreSQL server for this run
//   --create-server-schema: builds the program's tables on that server, ends
//   --copy-data FROM TO [--replace]: copies a whole database (each side a
//                       SQLite file's path or a connection string holding
//                       '='), ends; --replace lets it replace a database
//                       that holds users
#include <optional>
#include <string>
#include <vector>

namespace vexlo::platform {

struct CommandLine {
    bool shellMin = false;
    bool embedding = false;
    bool automation = false;
    std::optional<std::string> screenshotFile;
    std::optional<std::string> pageName;
    std::optional<std::string> printPdfFile;
    std::optional<std::string> dataSource;
    bool createServerSchema = false;
    std::optional<std::string> copyFrom, copyTo;
    bool replace = false;
    std::optional<std::string> exportCsvFolder;
    std::optional<int> exportUser;  // --user, a whole number
    std::vector<std::string> others;  // arguments that are none of the above, in order
    std::string error;                // empty when the line was understood

    [[nodiscard]] bool automationServer() const { return embedding || automation; }
    // A run that shows one page, takes its picture or prints it, and ends.
    [[nodiscard]] bool pageRun() const { return screenshotFile.has_value() || printPdfFile.has_value(); }
    // A run that writes the data as CSV files and ends, without a window.
    [[nodiscard]] bool exportRun() const { return exportCsvFolder.has_value(); }
    [[nodiscard]] bool ok() const { return error.empty(); }
    // A run of one of the database tools, which ends without a window.
    [[nodiscard]] bool toolRun() const { return createServerSchema || copyFrom.has_value(); }
};

// args excludes the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace vexlo::platform
