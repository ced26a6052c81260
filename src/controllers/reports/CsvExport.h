#pragma once
// The data out: one CSV file per kind of record (users, workout sets,
// aerobics minutes, meal items, measurements with their derived figures,
// vital signs, sleep), readable without knowing the program. Everything is
// read through the data layer with the decoders the logs and reports use,
// so the same export works on whichever engine the connection reaches.
//
// Files are UTF-8 (stored text is made valid as everywhere else), begin with
// a header row and follow RFC 4180: CRLF line ends; a field holding a comma,
// a double quote, CR or LF is put in double quotes with its quotes doubled.
// Each file is written beside its final name and renamed into place, so an
// export that fails never leaves part of a file under a final name.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexlo {
class DbSession;
}

namespace vexlo::reports {

// One record of a CSV file, ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

// The files of an export with their columns, in the order they are written.
struct CsvFileKind {
    const char* file;
    std::vector<const char*> columns;
};
const std::vector<CsvFileKind>& CsvFileKinds();

struct CsvFileWritten {
    std::string file;
    std::size_t rows = 0;  // data rows, the header not counted
};

struct CsvExportResult {
    bool ok = false;
    // The files that are now in place (all of them when ok).
    std::vector<CsvFileWritten> written;
    std::string error;  // why the export failed
};

// Writes every file into `folder` (created when missing), with the rows of
// every user or, when `user` is given, of that user only. A user that does
// not exist is refused before anything is written.
CsvExportResult ExportCsv(DbSession& db, const std::filesystem::path& folder, std::optional<int> user);

// What an export did, in words for a person: the folder and each file with
// its rows, or why nothing (or not everything) was written.
std::string DescribeExport(const CsvExportResult& result, const std::filesystem::path& folder);

}  // namespace vexlo::reports
