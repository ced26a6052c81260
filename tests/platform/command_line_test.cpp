/*
 * Feeds argument lists to ParseCommandLine and compares the CommandLine it returns with expected
 * fields, mostly through tables with one row per case. Flags with a slash or dash match in
 * whatever letter case, while double-dash options are matched exactly and may carry values.
 * Arguments that match neither are kept, in order, in others, and a missing or unsuitable value
 * shows as ok() being false. Checks such as pageRun(), toolRun() and exportRun() are tested beside
 * the fields they follow from.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexlo::platform {
namespace {

// Rows below fill this by position, so the order of the three bools carries meaning: {true, false,
// true, {"file.vx"}} expects shellMin and automation set and one argument left over. Swapping two
// of them would still compile.
struct Expected {
    bool shellMin = false;
    bool embedding = false;
    bool automation = false;
    std::vector<std::string> others;
};

// A flag has to be the whole argument after one leading character: a second dash, a backslash or a
// trailing X leaves it unrecognised. Arguments are not joined either, so /Shell followed by Min
// stays two entries.
TEST(CommandLineTest, FlagsNeedALeadingSlashOrDashAndIgnoreLetterCase) {
    const struct {
        std::vector<std::string> args;
        Expected expected;
    } cases[] = {
        {{}, {false, false, false, {}}},
        {{"/ShellMin"}, {true, false, false, {}}},
        {{"-shellmin"}, {true, false, false, {}}},
        {{"/SHELLMIN"}, {true, false, false, {}}},
        {{"ShellMin"}, {false, false, false, {"ShellMin"}}},                // the bare word is not the flag
        {{"--ShellMin"}, {false, false, false, {"--ShellMin"}}},
        {{"/ShellMinX"}, {false, false, false, {"/ShellMinX"}}},
        {{"/Shell", "Min"}, {false, false, false, {"/Shell", "Min"}}},
        {{"\\ShellMin"}, {false, false, false, {"\\ShellMin"}}},
        {{"/Embedding"}, {false, true, false, {}}},
        {{"-EMBEDDING"}, {false, true, false, {}}},
        {{"/automation"}, {false, false, true, {}}},
        {{"Automation", "Embedding"}, {false, false, false, {"Automation", "Embedding"}}},
        {{"/", "-"}, {false, false, false, {"/", "-"}}},
        {{"-Automation", "/shellMIN", "file.vx"}, {true, false, true, {"file.vx"}}},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Brackets keep the argument borders visible in a failure: /Shell and Min show as
        // [/Shell][Min], and the empty list as an empty trace.
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_TRUE(line.ok()) << line.error;
        EXPECT_EQ(line.shellMin, c.expected.shellMin);
        EXPECT_EQ(line.embedding, c.expected.embedding);
        EXPECT_EQ(line.automation, c.expected.automation);
        EXPECT_EQ(line.automationServer(), c.expected.embedding || c.expected.automation);
        EXPECT_EQ(line.others, c.expected.others);
        EXPECT_FALSE(line.screenshotFile);
        EXPECT_FALSE(line.pageName);
    }
}

// A value is taken from the next argument or from the text after the equals sign, and taken as it
// stands even if it looks like a flag. A missing or empty value makes the line fail and leaves the
// field without a value.
TEST(CommandLineTest, ScreenshotAndPageOptionsTakeAValue) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> screenshot;
        std::optional<std::string> page;
        bool ok;
        bool shellMin;
    } cases[] = {
        {{"--screenshot", "/tmp/a.png"}, "/tmp/a.png", std::nullopt, true, false},
        {{"--screenshot=/tmp/b c.png"}, "/tmp/b c.png", std::nullopt, true, false},
        {{"--page", "UserSetup.htm", "/ShellMin"}, std::nullopt, "UserSetup.htm", true, true},
        {{"--page=Daily.htm", "--screenshot", "-shellmin"}, "-shellmin", "Daily.htm", true, false},  // a value, not a flag
        {{"--screenshot"}, std::nullopt, std::nullopt, false, false},
        {{"--page", ""}, std::nullopt, std::nullopt, false, false},
        {{"--page="}, std::nullopt, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.ok(), c.ok) << line.error;
        EXPECT_EQ(line.screenshotFile, c.screenshot);
        EXPECT_EQ(line.pageName, c.page);
        EXPECT_EQ(line.shellMin, c.shellMin);
    }
    CommandLine print = ParseCommandLine({"--print-pdf", "out/report.pdf", "--page=Chart_Report.htm"});
    EXPECT_TRUE(print.ok());
    EXPECT_EQ(print.printPdfFile, "out/report.pdf");
    EXPECT_EQ(print.pageName, "Chart_Report.htm");
    EXPECT_FALSE(print.screenshotFile);
    EXPECT_TRUE(print.pageRun());
    EXPECT_FALSE(ParseCommandLine({"--print-pdf"}).ok());
    EXPECT_EQ(ParseCommandLine({"--print-pdf=a.pdf"}).printPdfFile, "a.pdf");
    EXPECT_FALSE(ParseCommandLine({"/ShellMin"}).pageRun());
    // Our own options are spelled exactly.
    CommandLine upper = ParseCommandLine({"--SCREENSHOT", "x.png"});
    EXPECT_FALSE(upper.screenshotFile);
    EXPECT_EQ(upper.others, (std::vector<std::string>{"--SCREENSHOT", "x.png"}));
}

TEST(CommandLineTest, DataSourceTakesAConnectionStringWhole) {
    // Spaces, braces, semicolons and further equals signs all belong to the value. In the joined
    // form below only the first equals sign separates: cutting at the last one would leave just
    // the final c.
    const std::string server = "Driver={PostgreSQL Unicode};Servername=/run/pg;Port=5432;Database=vexlo;Pwd=a b=c";
    CommandLine line = ParseCommandLine({"/ShellMin", "--data-source", server});
    EXPECT_TRUE(line.ok());
    EXPECT_EQ(line.dataSource, server);
    EXPECT_TRUE(line.shellMin);
    EXPECT_FALSE(line.pageRun());
    EXPECT_EQ(ParseCommandLine({"--data-source=" + server}).dataSource, server);
    EXPECT_FALSE(ParseCommandLine({"--data-source"}).ok());
    EXPECT_FALSE(ParseCommandLine({"--data-source", ""}).ok());
    EXPECT_FALSE(ParseCommandLine({}).dataSource);
}

// --copy-data needs two non-empty values, and --replace is valid only together with it, before or
// after. Creating the schema and copying in one line is refused.
TEST(CommandLineTest, DatabaseToolsAndTheDataSource) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::optional<std::string> dataSource, from, to;
        bool createSchema, replace;
    } cases[] = {
        {{"--data-source", "Driver=PostgreSQL Unicode;Server=db;Database=vexlo"}, true,
         "Driver=PostgreSQL Unicode;Server=db;Database=vexlo", std::nullopt, std::nullopt, false, false},
        {{"--data-source=Driver=X;A=b", "--create-server-schema"}, true, "Driver=X;A=b", std::nullopt, std::nullopt,
         true, false},
        {{"--copy-data", "res/KorvaneDB.mdb", "Driver=X;A=b", "--replace"}, true, std::nullopt,
         "res/KorvaneDB.mdb", "Driver=X;A=b", false, true},
        {{"--replace", "--copy-data", "a.db", "b.db"}, true, std::nullopt, "a.db", "b.db", false, true},
        {{"--copy-data", "a.db"}, false, std::nullopt, std::nullopt, std::nullopt, false, false},
        {{"--copy-data", "a.db", ""}, false, std::nullopt, std::nullopt, std::nullopt, false, false},
        {{"--replace"}, false, std::nullopt, std::nullopt, std::nullopt, false, true},
        {{"--data-source"}, false, std::nullopt, std::nullopt, std::nullopt, false, false},
        {{"--create-server-schema", "--copy-data", "a", "b"}, false, std::nullopt, "a", "b", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.ok(), c.ok) << line.error;
        // For refused lines only ok() is compared; the remaining columns of those rows, such as a,
        // b and true in the last one, have no effect.
        if (!c.ok) continue;
        EXPECT_EQ(line.dataSource, c.dataSource);
        EXPECT_EQ(line.copyFrom, c.from);
        EXPECT_EQ(line.copyTo, c.to);
        EXPECT_EQ(line.createServerSchema, c.createSchema);
        EXPECT_EQ(line.replace, c.replace);
        EXPECT_EQ(line.toolRun(), c.createSchema || c.from.has_value());
        EXPECT_TRUE(line.others.empty());
    }
}

// User ids are whole numbers, with 255 accepted and 0 and 256 refused; 2x fails because of the
// text after the digit. --user may come before --export-csv, so whether the two belong together
// can be judged only after the whole line is read.
TEST(CommandLineTest, ExportTakesAFolderAndAUserId) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> folder;
        std::optional<int> user;
        bool ok;
    } cases[] = {
        {{"--export-csv", "out"}, "out", std::nullopt, true},
        {{"--export-csv=out dir", "--user", "3"}, "out dir", 3, true},
        {{"--user=255", "--export-csv", "/tmp/x"}, "/tmp/x", 255, true},
        {{"--export-csv"}, std::nullopt, std::nullopt, false},
        {{"--export-csv", "out", "--user"}, "out", std::nullopt, false},
        {{"--export-csv", "out", "--user", "0"}, "out", std::nullopt, false},
        {{"--export-csv", "out", "--user", "256"}, "out", std::nullopt, false},
        {{"--export-csv", "out", "--user", "2x"}, "out", std::nullopt, false},
        {{"--export-csv", "out", "--user", "-1"}, "out", std::nullopt, false},
        {{"--user", "2"}, std::nullopt, 2, false},  // a user without an export
        {{"--export-csv", "out", "--screenshot", "a.png"}, "out", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.ok(), c.ok) << line.error;
        // These fields are compared for refused lines too. With --export-csv out --user 0 the
        // folder stays set and exportRun() is true although ok() is false, so ok() has to be
        // looked at before the run is chosen.
        EXPECT_EQ(line.exportCsvFolder, c.folder);
        EXPECT_EQ(line.exportUser, c.user);
        EXPECT_EQ(line.exportRun(), c.folder.has_value());
        EXPECT_TRUE(line.others.empty());
    }
}

TEST(CommandLineTest, ArgvFormSkipsTheProgramName) {
    const char* argv[] = {"/usr/bin/vexlo", "/shellmin", "--page", "Tips.htm"};
    // The count of 4 includes the program path. Were it not skipped, it would turn up in others,
    // which must be empty.
    CommandLine line = ParseCommandLine(4, argv);
    EXPECT_TRUE(line.shellMin);
    EXPECT_EQ(line.pageName, "Tips.htm");
    EXPECT_TRUE(line.others.empty());
}

}  // namespace
}  // namespace vexlo::platform
