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
//   --data-source "CONNECTION STRING"  (or --data-source=...): the ODBC
//                       connection string of a database server to use for
//                       this run instead of the working folder's database
// These are matched exactly; a missing or empty value is an error.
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
    std::vector<std::string> others;  // arguments that are none of the above, in order
    std::string error;                // empty when the line was understood

    [[nodiscard]] bool automationServer() const { return embedding || automation; }
    // A run that shows one page, takes its picture or prints it, and ends.
    [[nodiscard]] bool pageRun() const { return screenshotFile.has_value() || printPdfFile.has_value(); }
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// args excludes the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace vexlo::platform
