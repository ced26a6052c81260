#pragma once
// Cycle archives: a finished programme cycle of one user kept as a database
// file of its own (res/ZeltBK<name>_<id>_<day>_<month>_<year>.mdb) and a copy
// of the photo folder (a folder of the same base name in the working folder),
// and the routines that make one: the snapshot, its reduction to one user,
// the photo copy, clearing the user in the working database and marking every
// remaining record new for the handheld.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProgramClock.h"

namespace vexlo {

class DbSession;

namespace cycles {

inline constexpr const char* kArchivePrefix = "ZeltBK";
inline constexpr size_t kMaxArchiveUserName = 20;  // characters

// The parts of an archive's base name. `first`, `second` and `third` are the
// three numbers after the user id as they stand in the name (day, month and
// year of creation).
struct ArchiveName {
    std::string userName;
    int userId = 0;
    std::string first, second, third;

    // "ZeltBK<name>_<id>_<first>_<second>_<third>"
    [[nodiscard]] std::string BaseName() const;
    // The backup list's text: "For <name> On <second>/<first>/<third>".
    [[nodiscard]] std::string ListText() const;
};

// Whether a user name may become part of a file name: valid UTF-8, not
// empty, and without "/", "\", NUL or control characters.
bool IsSafeNameComponent(std::string_view name);
// The archive base name of a user on a date; nullopt when the name is not
// safe. Names are taken as UTF-8 (stray bytes read as Windows-1252) and cut
// to 20 characters.
std::optional<std::string> MakeArchiveBaseName(std::string_view userName, int userId, const Date& date);
// Splits a base name (without ".mdb") from its end; nullopt unless it has the
// archive form with a safe name, a user id from 1 to 255 and three numbers.
std::optional<ArchiveName> ParseArchiveBaseName(std::string_view baseName);

struct ArchiveEntry {
    std::string text;
    std::string value;
};
// The archives in a res folder, in the order the backup list shows them.
// Files that do not have the archive form are left out.
std::vector<ArchiveEntry> ListArchives(const std::filesystem::path& resFolder);
// Whether `value` names an archive that exists below the working folder.
bool IsExistingArchive(const std::filesystem::path& workingFolder, std::string_view value);

std::filesystem::path ArchiveDatabaseFile(const std::filesystem::path& workingFolder, std::string_view baseName);
std::filesystem::path ArchivePhotoFolder(const std::filesystem::path& workingFolder, std::string_view baseName);

// --- making an archive ---------------------------------------------------------

// Writes a consistent snapshot of the database `live` is connected to into
// `target` (which must not exist). False with `error` set when it failed.
bool WriteSnapshot(DbSession& live, const std::filesystem::path& target, std::string& error);
// Deletes every row of the database reachable as data source `dsn` that does
// not belong to `userId`, in one transaction. Vital and sleep rows stay.
bool ReduceToUser(const std::string& dsn, int userId, std::string& error);
// Copies every "*.jp*" file of `images` into `target` (created when missing,
// files overwritten). False when any file could not be copied.
bool CopyPhotos(const std::filesystem::path& images, const std::filesystem::path& target, std::string& error);

// Makes the archive of `userId` under `baseName`: snapshot to a temporary
// file, reduction through the temporary data source (checked to point at
// that file, removed again afterwards), rename into place, photo copy. The
// working data is not touched; a failure leaves an older archive of the
// same name as it was.
bool CreateArchive(DbSession& live, const std::filesystem::path& workingFolder, const std::string& baseName,
                   int userId, std::string& error);

// --- the working database --------------------------------------------------------

// What a clear removes. `NewCycle`: the user's logs, meals, body data and
// measurements with their photos; the user row, the templates, the vital,
// sleep and custom-day rows stay. `WholeUser` (deleting a user): all that,
// the user row and every other row of the user as well, so that a later user
// given the same number starts clean.
enum class ClearScope { NewCycle, WholeUser };

// Clears a user from the working database in one transaction; with
// `resetFlags` the same transaction then marks every remaining record new for
// the handheld. The photo files of the user's measurements (the names of
// their photo rows and the first slot's name, each with its "BeforeMod"
// copy, built from the integer ids read) are deleted only after the commit.
// True when committed; otherwise nothing changed.
bool ClearUserData(DbSession& working, int userId, ClearScope scope, bool resetFlags,
                   const std::filesystem::path& images);

// The statements that mark every record new for the handheld (users as
// changed), in order.
const std::vector<std::string>& ResetFlagStatements();

}  // namespace cycles
}  // namespace vexlo
