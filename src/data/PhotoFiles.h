#pragma once
// Where the bytes of the measurement photos live: named files ("<id><slot>.jpg",
// "BeforeMod<id><slot>.jpg") behind one interface with two backends.
//
// - The folder backend keeps them in the working folder's images/, each file
//   replaced atomically with a backup copy that a rolled-back save puts back
//   (the embedded database; the default).
// - The database backend keeps them in the table PhotoFileDB (Name, Bytes,
//   Modified) of the connection the measurement rows are written on, so that
//   a photo is written and removed in the same transaction as its rows and
//   every desktop of a shared server sees it. Readers that need a file (the
//   thumbnail's decoder, the viewer, the album's pages) get a copy in the
//   user's private cache folder.
//
// Which one a session uses is decided in one place (ChosenPhotoBackend).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexlo {

class DbSession;

enum class PhotoBackendKind { Folder, Database };

// The string value of the program's key that chooses the backend: "database"
// or "folder". Unset (or anything else): the database on a shared server,
// the folder otherwise.
inline constexpr const char* kPhotoStoreValue = "PhotoStore";
inline constexpr const char* kPhotoFileTable = "PhotoFileDB";

// The backend the photos of the current data source use. An archive being
// viewed (backup mode) is a database file with its photo folder: the folder.
PhotoBackendKind ChosenPhotoBackend();

// What identifies one stored version of a photo.
struct PhotoStamp {
    std::int64_t bytes = 0;
    std::int64_t modified = 0;
    bool operator==(const PhotoStamp&) const = default;
};

// One photo replaced as part of a save: Stage before the save's rows are
// written (nothing the pages show changes yet), Place inside the save's
// transaction after the rows, then Committed or RolledBack once the
// transaction ended. Problem() gives the reason of a failure in words for
// the user ("its photo could not be written (No space left on device)").
class PhotoReplacement {
public:
    virtual ~PhotoReplacement() = default;
    virtual bool Stage(std::span<const std::uint8_t> bytes) = 0;
    // `keepPreviousAs`: a name under which the photo being replaced is kept,
    // unless a photo of that name exists already (the synchronised photo's
    // first desktop change); empty for none.
    virtual bool Place(const std::string& keepPreviousAs) = 0;
    virtual void Committed() = 0;
    virtual void RolledBack() = 0;
    [[nodiscard]] bool HadPrevious() const { return hadPrevious_; }
    [[nodiscard]] const std::string& Problem() const { return problem_; }

protected:
    bool hadPrevious_ = false;
    std::string problem_;
};

class PhotoFiles {
public:
    virtual ~PhotoFiles() = default;
    [[nodiscard]] virtual PhotoBackendKind Kind() const = 0;

    virtual bool Has(const std::string& name) = 0;
    virtual std::optional<std::vector<std::uint8_t>> Read(const std::string& name) = 0;
    virtual std::optional<PhotoStamp> Stamp(const std::string& name) = 0;
    // A file that holds the photo now, for readers that take a file: the
    // photo itself in the folder; in the database a cached copy, written
    // atomically and written again once the stored photo changed. nullopt
    // when there is no such photo.
    virtual std::optional<std::filesystem::path> LocalFile(const std::string& name) = 0;

    virtual std::unique_ptr<PhotoReplacement> Replace(const std::string& name) = 0;
    // Removes photos together with their rows: called inside the transaction
    // that deletes the rows (the database backend deletes its rows there;
    // the folder backend cannot take part and does nothing). False when the
    // database refused.
    virtual bool RemoveWithRows(const std::vector<std::string>& names) = 0;
    // Removes photos once the rows are gone (the folder backend deletes the
    // files; the database backend did it with the rows). Returns the names
    // that could not be removed.
    virtual std::vector<std::string> RemoveAfterCommit(const std::vector<std::string>& names) = 0;

    // Writes every photo ("*.jp*") into the new folder `target` (which must
    // not exist), each file flushed to the disk. False with `error` when any
    // could not be written; `target` may then hold a part.
    virtual bool ExportTo(const std::filesystem::path& target, std::string& error) = 0;
};

// The folder backend on an images/ folder.
std::unique_ptr<PhotoFiles> OpenFolderPhotoFiles(const std::filesystem::path& images);
// The database backend on a session; creates the table PhotoFileDB when it
// is missing (nullptr when that failed, with `error` when given).
std::unique_ptr<PhotoFiles> OpenDatabasePhotoFiles(DbSession& session, std::string* error = nullptr);
// The chosen backend: the database of `session`, or the folder `images`.
// A database backend that cannot be opened gives nullptr.
std::unique_ptr<PhotoFiles> OpenPhotoFiles(DbSession& session, const std::filesystem::path& images);

// The photos of the chosen backend written into the new folder `target`, as
// a cycle archive's photo folder holds them.
bool ExportPhotosTo(DbSession& session, const std::filesystem::path& images, const std::filesystem::path& target,
                    std::string& error);

// Copies every photo ("*.jp*", regular files reached without a link) of
// `folder` into the session's table, replacing photos of the same names,
// inside the caller's transaction (a database moved onto a server brings its
// images/ along). False with `error` when a photo could not be read or the
// database refused; the caller then rolls back.
bool ImportPhotosFrom(DbSession& session, const std::filesystem::path& folder, std::string& error);

// The file a page's "res://images/<name>" shows: the cached copy of a photo
// of the database backend the program read last (LocalFile), otherwise the
// file of the images/ folder.
std::filesystem::path PageImageFile(const std::filesystem::path& images, const std::string& name);

// The user's private folder for pictures that are not stored yet and cached
// copies: $VEXLO_TEMP_DIR, else $XDG_RUNTIME_DIR/vexlo, created with mode
// 0700 when missing; a folder of another owner or a link is not used.
std::optional<std::filesystem::path> PrivatePhotoFolder();

}  // namespace vexlo
