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

// Where an archive is written until it is complete: the database beside the
// archive file ("res/<base>.mdb.partial"), the photos in a folder beside the
// archive's photo folder ("<base>.partial").
std::filesystem::path PartialArchiveFile(const std::filesystem::path& workingFolder, std::string_view baseName);
std::filesystem::path PartialPhotoFolder(const std::filesystem::path& workingFolder, std::string_view baseName);

// Writes a consistent snapshot of the database `live` is connected to into
// `target` (which must not exist). False with `error` set when it failed.
bool WriteSnapshot(DbSession& live, const std::filesystem::path& target, std::string& error);
// Deletes every row of the database reachable as data source `dsn` that does
// not belong to `userId`, in one transaction, and leaves the file complete on
// its own (no write-ahead log beside it). Vital and sleep rows stay.
bool ReduceToUser(const std::string& dsn, int userId, std::string& error);
// Copies every "*.jp*" file of `images` into the new folder `target` (which
// must not exist), each file flushed to disk. Symbolic links are not followed:
// a link (the folder itself, or an entry) is not a photo and is not copied.
// False when any photo could not be copied; `target` may then hold a part.
bool CopyPhotos(const std::filesystem::path& images, const std::filesystem::path& target, std::string& error);

// Makes the archive of `userId` under `baseName`: snapshot to the partial
// file, reduction through the temporary data source (checked to point at
// that file, removed again afterwards), photo copy into the partial photo
// folder. Only when both are complete do they replace an archive of the same
// name (its photo folder first, then its database, whose stale "-wal" and
// "-shm" files are removed so that an old log is never read into the new
// file). The working data is not touched; a failure leaves an older archive
// of the same name and its photos as they were, and no partial files.
bool CreateArchive(DbSession& live, const std::filesystem::path& workingFolder, const std::string& baseName,
                   int userId, std::string& error);

// Removes what an archive being made when the program ended left behind: the
// partial database files of res/ (with their "-wal", "-shm" and "-journal")
// and the partial photo folders, named in the form the program writes. Run
// at start-up. Returns the number of leftovers removed.
int RemoveUnfinishedArchives(const std::filesystem::path& workingFolder);

// --- the working database --------------------------------------------------------

// What a clear removes. `NewCycle`: the user's logs, meals, body data and
// measurements with their photos; the user row, the templates, the vital,
// sleep and custom-day rows stay. `WholeUser` (deleting a user): all that,
// the user row and every other row of the user as well, so that a later user
// given the same number starts clean.
enum class ClearScope { NewCycle, WholeUser };

// Clears a user from the working database in one transaction; with
// `resetFlags` the same transaction then marks every remaining record new for
// the handheld. The photo files the program wrote for the user's
// measurements ("<id>0.jpg" and its "BeforeMod" copy, names built from the
// integer ids read) are deleted only after the commit, and never a name that
// a remaining photo row ("<id><type>.jpg") or measurement still gives.
// True when committed; otherwise nothing changed.
bool ClearUserData(DbSession& working, int userId, ClearScope scope, bool resetFlags,
                   const std::filesystem::path& images);

// The statements that mark every record new for the handheld (users as
// changed), in order.
const std::vector<std::string>& ResetFlagStatements();

}  // namespace cycles
}  // namespace vexlo
