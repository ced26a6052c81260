/*
 * Stores photos by name either as files of a folder or as rows of PhotoFileDB, behind one
 * interface, and picks the store from the mode and the settings. A replacement goes through Stage
 * and Place, then Committed or RolledBack once the caller's transaction has ended: the folder
 * undoes its change from a backup copy, the table relies on the transaction. Removal is split the
 * same way, with rows deleted inside the transaction and files after it. Database photos reach the
 * pages through cached files, whose paths LocalFile records in a locked map for PageImageFile.
 */
#include "PhotoFiles.h"

#include <glib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "CycleArchive.h"
#include "DataSource.h"
#include "DbSession.h"
#include "ProcessState.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace vexlo {

namespace {

// One backup per photo folder: each replacement of an existing photo overwrites it, so only the
// latest replacement in a folder can be undone. The name itself matches the pattern of
// IsPhotoName.
constexpr const char* kBackupName = "tmpBkImg.jpg";
constexpr const char* kCacheFolder = "photo-cache";

// What the system said about a failed write ("No space left on device"),
// without the file names the message starts with.
std::string Reason(const std::string& message) {
    // The last ": " is the one that counts, so a colon in a file name does not matter: "cannot
    // write a: b.jpg: No space left on device" gives "No space left on device". A message without
    // one is returned whole.
    const auto colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

std::string NotWritten(const std::string& message) { return "its photo could not be written (" + Reason(message) + ")"; }

// A name the program builds ("20.jpg", "BeforeMod20.jpg"): one plain file
// name, never a path.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// "*.jp*": what a photo folder holds.
bool IsPhotoName(const std::string& name) {
    // Only the last dot counts, and the case matters: "20.jpg" and "20.jpeg" pass, "20.JPG" and
    // "20.jpg.tmp" do not.
    const auto dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot, 3, ".jp") == 0;
}

// --- the folder ----------------------------------------------------------------------

class FolderReplacement final : public PhotoReplacement {
public:
    FolderReplacement(fs::path images, const std::string& name)
        : images_(std::move(images)), file_(images_ / name), photo_(file_) {}

    // Both large writes happen before the photo's name is touched: first the backup, then the new
    // bytes in a file of their own. Running out of space at either leaves the present photo as it
    // is.
    bool Stage(std::span<const std::uint8_t> bytes) override {
        problem_.clear();
        const fs::path backup = images_ / kBackupName;
        // The photo as it is now, so that a store the database does not keep can
        // put it back (and a synchronised photo's first change can keep it).
        std::error_code ec;
        hadPrevious_ = fs::is_regular_file(file_, ec);
        std::string error;
        if (!hadPrevious_) {
            fs::remove(backup, ec);
        } else if (!platform::CopyFileAtomically(file_, backup, &error)) {
            problem_ = NotWritten(error);
            return false;
        }
        // The new photo, whole, beside the old one; renamed into place last.
        if (!photo_.Write(bytes) || !photo_.Finish()) {
            problem_ = NotWritten(photo_.Error());
            return false;
        }
        return true;
    }

    // Only remembers keepPreviousAs; the copy waits for Committed, since a file made now would not
    // disappear with a rollback.
    bool Place(const std::string& keepPreviousAs) override {
        problem_.clear();
        keepAs_ = keepPreviousAs;
        if (!photo_.Commit()) {
            problem_ = NotWritten(photo_.Error());
            return false;
        }
        replaced_ = true;
        return true;
    }

    void Committed() override {
        // The photo as the handheld last had it, kept once.
        if (keepAs_.empty() || !hadPrevious_ || !IsPlainName(keepAs_)) return;
        std::error_code ec;
        // The copy is taken from the backup, as the photo's own name holds the new version by now.
        // A first change of "20.jpg" kept as "BeforeMod20.jpg" makes that file; the second finds
        // it there and leaves it, so it stays the oldest version.
        if (!fs::exists(images_ / keepAs_, ec)) platform::CopyFileAtomically(images_ / kBackupName, images_ / keepAs_);
    }

    // Has three outcomes: a new photo that was never placed is abandoned, a replaced one is copied
    // back from the backup, and one with no predecessor is removed.
    void RolledBack() override {
        if (!replaced_) {
            photo_.Abandon();  // the new photo never took the name
            return;
        }
        // The rows were not kept: neither is the new file.
        if (hadPrevious_) {
            platform::CopyFileAtomically(images_ / kBackupName, file_);
        } else {
            std::error_code ec;
            fs::remove(file_, ec);
        }
        replaced_ = false;
    }

private:
    // The order of these members matters: they are initialised as declared, file_ from images_ and
    // photo_ from file_.
    fs::path images_, file_;
    platform::AtomicFile photo_;
    std::string keepAs_;
    bool replaced_ = false;  // the new file is in place
};

class FolderPhotoFiles final : public PhotoFiles {
public:
    explicit FolderPhotoFiles(fs::path images) : images_(std::move(images)) {}
    [[nodiscard]] PhotoBackendKind Kind() const override { return PhotoBackendKind::Folder; }

    bool Has(const std::string& name) override {
        std::error_code ec;
        return IsPlainName(name) && fs::is_regular_file(images_ / name, ec);
    }

    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) override {
        if (!Has(name)) return std::nullopt;
        std::ifstream in(images_ / name, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return bytes;
    }

    std::optional<PhotoStamp> Stamp(const std::string& name) override {
        if (!Has(name)) return std::nullopt;
        struct stat st {};
        if (::stat((images_ / name).c_str(), &st) != 0) return std::nullopt;
        // Microseconds, the unit of Modified in the table: 1700000000 s and 123456789 ns give
        // 1700000000123456.
        return PhotoStamp{static_cast<std::int64_t>(st.st_size),
                          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000};
    }

    std::optional<fs::path> LocalFile(const std::string& name) override {
        if (!Has(name)) return std::nullopt;
        return images_ / name;
    }

    std::unique_ptr<PhotoReplacement> Replace(const std::string& name) override {
        return std::make_unique<FolderReplacement>(images_, name);
    }

    // A deleted file would not come back with a rollback, so the folder does nothing inside the
    // transaction and leaves the work to RemoveAfterCommit.
    bool RemoveWithRows(const std::vector<std::string>&) override { return true; }

    std::vector<std::string> RemoveAfterCommit(const std::vector<std::string>& names) override {
        std::vector<std::string> left;
        for (const std::string& name : names) {
            if (!IsPlainName(name)) continue;
            std::error_code ec;
            const fs::path file = images_ / name;
            // The entry itself is looked at, not a link's target, so a link that points nowhere is
            // removed as well. A name that is not there counts as done and is not returned.
            if (!fs::exists(fs::symlink_status(file, ec))) continue;
            if (!fs::remove(file, ec) || ec) left.push_back(name);
        }
        return left;
    }

    bool ExportTo(const fs::path& target, std::string& error) override {
        return cycles::CopyPhotos(images_, target, error);
    }

private:
    fs::path images_;
};

// --- the database ----------------------------------------------------------------------

// The cached copies of database photos this process wrote: name -> file.
// The pages' "res://images/<name>" is served from here.
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}
// Shared by the whole process; hold CacheLock for each use. LocalFile of the database store adds
// and drops entries, PageImageFile looks them up.
std::map<std::string, fs::path>& CachedCopies() {
    static std::map<std::string, fs::path> copies;
    return copies;
}

// The engine's name for a type of variable-length binary data ("BLOB" is
// not a type every engine has): the driver says it.
std::string BinaryTypeName(DbSession& session) {
    odbc::Statement stmt(session.Connection());
    std::string name;
    // The long type is asked for first, the other only if that gives no usable name. The first
    // column of the answer is the engine's own name for the type.
    for (const SQLSMALLINT type : {SQLSMALLINT{SQL_LONGVARBINARY}, SQLSMALLINT{SQL_VARBINARY}}) {
        if (!stmt.Valid() || !odbc::Succeeded(SQLGetTypeInfo(stmt.Handle(), type))) continue;
        if (odbc::Succeeded(stmt.Fetch())) name = AsText(stmt.GetValue(1, ColumnKind::Text));
        stmt.CloseCursor();
        // A large-object reference ("lo") is not the bytes themselves.
        if (!name.empty() && !EqualsNoCase(name, "lo")) return name;
    }
    return "BLOB";
}

class DatabaseReplacement final : public PhotoReplacement {
public:
    DatabaseReplacement(DbSession& session, std::string name) : session_(session), name_(std::move(name)) {}

    bool Stage(std::span<const std::uint8_t> bytes) override {
        problem_.clear();
        bytes_.assign(bytes.begin(), bytes.end());
        // A missing count shows that the table cannot be read; an empty result of the query below
        // would otherwise pass for a photo that does not exist yet.
        if (!session_.Count("select count(*) from PhotoFileDB where Name = ?", {name_})) {
            problem_ = session_.FailureReason();
            return false;
        }
        const auto rows = session_.Query("select Modified from PhotoFileDB where Name = ?", {name_});
        hadPrevious_ = !rows.empty();
        previousModified_ = hadPrevious_ ? AsInt(rows.front().At(0)).value_or(0) : 0;
        return true;
    }

    // The new stamp is the clock in microseconds, or one more than the old one if the clock is not
    // ahead: with an old stamp of 5000 and a clock at 4000 it is 5001.
    bool Place(const std::string& keepPreviousAs) override {
        problem_.clear();
        // Readers tell versions apart by size and stamp: a new version never gets the old stamp.
        const std::int64_t now = std::max<std::int64_t>(g_get_real_time(), previousModified_ + 1);
        bool ok = true;
        // The old row is copied under its second name before the delete takes it away, and only if
        // that name is free, so the first kept version stays.
        if (!keepPreviousAs.empty() && hadPrevious_) {
            const auto kept = session_.Count("select count(*) from PhotoFileDB where Name = ?", {keepPreviousAs});
            ok = kept.has_value();
            if (ok && *kept == 0)
                ok = session_.Execute(
                    "insert into PhotoFileDB (Name, Bytes, Modified) select ?, Bytes, Modified from PhotoFileDB "
                    "where Name = ?",
                    {keepPreviousAs, name_});
        }
        // The old row goes before the new one comes, because Name is the primary key. After a
        // failed step the rest is skipped and the caller has to roll back.
        ok = ok && session_.Execute("delete from PhotoFileDB where Name = ?", {name_}) &&
             session_.Execute("insert into PhotoFileDB (Name, Bytes, Modified) values (?, ?, ?)",
                              {name_, bytes_, now});
        if (!ok) problem_ = session_.FailureReason();
        return ok;
    }

    // The rows and the photo end together with the transaction.
    void Committed() override {}
    void RolledBack() override {}

private:
    DbSession& session_;
    std::string name_;
    Blob bytes_;
    std::int64_t previousModified_ = 0;
};

class DatabasePhotoFiles final : public PhotoFiles {
public:
    explicit DatabasePhotoFiles(DbSession& session) : session_(session) {}
    [[nodiscard]] PhotoBackendKind Kind() const override { return PhotoBackendKind::Database; }

    bool Has(const std::string& name) override {
        return session_.Count("select count(*) from PhotoFileDB where Name = ?", {name}).value_or(0) > 0;
    }

    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) override {
        const auto rows = session_.Query("select Bytes from PhotoFileDB where Name = ?", {name});
        if (rows.empty()) return std::nullopt;
        const Value& v = rows.front().At(0);
        if (const auto* blob = std::get_if<Blob>(&v)) return std::vector<std::uint8_t>(blob->begin(), blob->end());
        if (const auto* text = std::get_if<std::string>(&v)) return std::vector<std::uint8_t>(text->begin(), text->end());
        return std::nullopt;
    }

    std::optional<PhotoStamp> Stamp(const std::string& name) override {
        const auto rows = session_.Query("select length(Bytes), Modified from PhotoFileDB where Name = ?", {name});
        if (rows.empty()) return std::nullopt;
        return PhotoStamp{AsInt(rows.front().At(0)).value_or(0), AsInt(rows.front().At(1)).value_or(0)};
    }

    std::optional<fs::path> LocalFile(const std::string& name) override {
        if (!IsPlainName(name)) return std::nullopt;
        const auto stamp = Stamp(name);
        const auto folder = CacheFolder();
        if (!stamp || !folder) {
            std::lock_guard guard(CacheLock());
            CachedCopies().erase(name);
            std::error_code ec;
            if (folder) fs::remove(*folder / name, ec);  // a removed photo leaves no copy
            return std::nullopt;
        }
        // The copy's size and modification time are the stored version's
        // stamp: a copy of another version (or of another program's photo of
        // that name, the folder being the user's) is written again.
        const fs::path copy = *folder / name;
        struct stat st {};
        const bool current = ::lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == stamp->bytes &&
                             static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000 ==
                                 stamp->modified;
        if (!current) {
            const auto bytes = Read(name);
            // The photo may be replaced between Stamp and Read. Another size shows it here; with
            // the same size the copy gets the older stamp and is written again at the next call.
            if (!bytes || static_cast<std::int64_t>(bytes->size()) != stamp->bytes ||
                !platform::WriteFileAtomically(copy, std::span<const std::uint8_t>(*bytes)))
                return std::nullopt;
            // Access and modification time both get the stored stamp, with microseconds turned
            // into nanoseconds: 1700000000123456 becomes 1700000000 s and 123456000 ns. Without
            // this the copy would look outdated at every call.
            const timespec times[2] = {{stamp->modified / 1000000, (stamp->modified % 1000000) * 1000},
                                       {stamp->modified / 1000000, (stamp->modified % 1000000) * 1000}};
            ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
        }
        std::lock_guard guard(CacheLock());
        auto& copies = CachedCopies();
        copies[name] = copy;
        return copy;
    }

    std::unique_ptr<PhotoReplacement> Replace(const std::string& name) override {
        return std::make_unique<DatabaseReplacement>(session_, name);
    }

    bool RemoveWithRows(const std::vector<std::string>& names) override {
        for (const std::string& name : names)
            if (!session_.Execute("delete from PhotoFileDB where Name = ?", {name})) return false;
        return true;
    }

    std::vector<std::string> RemoveAfterCommit(const std::vector<std::string>&) override { return {}; }

    bool ExportTo(const fs::path& target, std::string& error) override {
        std::error_code ec;
        // create_directory returns false without an error for a folder that exists, hence the two
        // reasons below. An existing target is refused, so the export does not mix with older
        // files.
        if (!fs::create_directory(target, ec) || ec) {
            error = "cannot create the folder " + target.filename().string() + ": " +
                    (ec ? ec.message() : std::string("it exists"));
            return false;
        }
        // Names first, then one photo at a time: a cycle's photos need not fit in memory together.
        if (!session_.Count("select count(*) from PhotoFileDB")) {
            error = "cannot read the photos: " + session_.LastError();
            return false;
        }
        const auto rows = session_.Query("select Name from PhotoFileDB");
        for (const Record& row : rows) {
            const std::string name = AsText(row.At(0));
            if (!IsPlainName(name) || !IsPhotoName(name)) continue;
            const auto bytes = Read(name);
            if (!bytes) {
                error = "cannot read the photo " + name + ": " + session_.LastError();
                return false;
            }
            std::string why;
            if (!platform::WriteFileAtomically(target / name, std::span<const std::uint8_t>(*bytes), &why)) {
                error = "cannot write the photo " + name + ": " + Reason(why);
                return false;
            }
        }
        return true;
    }

private:
    static std::optional<fs::path> CacheFolder() {
        const auto own = PrivatePhotoFolder();
        if (!own) return std::nullopt;
        const fs::path folder = *own / kCacheFolder;
        std::error_code ec;
        // The result is not looked at since the folder may exist already; lstat then decides, and
        // turns down a link, another kind of file or another user's folder.
        fs::create_directory(folder, ec);
        struct stat st {};
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return std::nullopt;
        return folder;
    }

    DbSession& session_;
};

}  // namespace

// Backup mode comes before the setting, because the photos being viewed then lie in the images
// folder. A setting other than "database" or "folder", in upper or lower case, counts as not set,
// and the server mode decides.
PhotoBackendKind ChosenPhotoBackend() {
    if (BackupMode) return PhotoBackendKind::Folder;
    const auto setting = platform::Registry::Current().ReadString(platform::kZeltInfoKey, kPhotoStoreValue);
    if (setting && EqualsNoCase(*setting, "database")) return PhotoBackendKind::Database;
    if (setting && EqualsNoCase(*setting, "folder")) return PhotoBackendKind::Folder;
    return IsServerMode() ? PhotoBackendKind::Database : PhotoBackendKind::Folder;
}

std::unique_ptr<PhotoFiles> OpenFolderPhotoFiles(const fs::path& images) {
    return std::make_unique<FolderPhotoFiles>(images);
}

std::unique_ptr<PhotoFiles> OpenDatabasePhotoFiles(DbSession& session, std::string* error) {
    // Names are the program's own file names ("BeforeMod32767255.jpg" is the
    // longest). The stamp comes before the bytes: SQLite reaches a column
    // stored after a large value only by reading through all of it.
    const std::string create =
        "CREATE TABLE IF NOT EXISTS PhotoFileDB (Name VARCHAR(64) PRIMARY KEY, Modified BIGINT NOT NULL, Bytes " +
        BinaryTypeName(session) + " NOT NULL)";
    if (!session.Execute(create)) {
        if (error) *error = session.LastError();
        return nullptr;
    }
    return std::make_unique<DatabasePhotoFiles>(session);
}

std::unique_ptr<PhotoFiles> OpenPhotoFiles(DbSession& session, const fs::path& images) {
    if (ChosenPhotoBackend() == PhotoBackendKind::Database) return OpenDatabasePhotoFiles(session);
    return OpenFolderPhotoFiles(images);
}

bool ExportPhotosTo(DbSession& session, const fs::path& images, const fs::path& target, std::string& error) {
    const auto files = OpenPhotoFiles(session, images);
    if (!files) {
        error = "cannot read the photos: " + session.LastError();
        return false;
    }
    return files->ExportTo(target, error);
}

// Goes to the database whatever the setting says, and does not commit: the caller's transaction
// decides about the photos placed so far when a later one fails.
bool ImportPhotosFrom(DbSession& session, const fs::path& folder, std::string& error) {
    const auto files = OpenDatabasePhotoFiles(session, &error);
    if (!files) return false;
    std::error_code ec;
    // increment(ec) reports a failed step in ec instead of throwing; that ends the loop, and the
    // test after it tells an error from the end of the folder.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Links are skipped, as symlink_status looks at the entry itself. Its error has a variable
        // of its own, so that it does not end the loop.
        if (!IsPlainName(name) || !IsPhotoName(name) || !fs::is_regular_file(it->symlink_status(typeError)))
            continue;
        const auto bytes = OpenFolderPhotoFiles(folder)->Read(name);
        if (!bytes) {
            error = "cannot read the photo " + name;
            return false;
        }
        const auto replacement = files->Replace(name);
        if (!replacement->Stage(*bytes) || !replacement->Place({})) {
            error = "cannot store the photo " + name + ": " + session.LastError();
            return false;
        }
    }
    if (ec) {
        error = "cannot read the photo folder: " + ec.message();
        return false;
    }
    return true;
}

// In database mode a photo is found only after LocalFile has made its copy in this process; before
// that the path in images is returned, whether or not a file is there.
fs::path PageImageFile(const fs::path& images, const std::string& name) {
    if (ChosenPhotoBackend() == PhotoBackendKind::Database) {
        std::lock_guard guard(CacheLock());
        if (const auto it = CachedCopies().find(name); it != CachedCopies().end()) return it->second;
    }
    return images / name;
}

std::optional<fs::path> PrivatePhotoFolder() {
    fs::path folder;
    if (const char* own = std::getenv("VEXLO_TEMP_DIR"); own && *own) {
        folder = own;
    } else {
        folder = fs::path(g_get_user_runtime_dir()) / "vexlo";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return std::nullopt;
    // A folder made under the usual umask 022 has mode 0755 and is narrowed to 0700 here; if that
    // fails there is no private folder, and LocalFile of the database store gives no file.
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

}  // namespace vexlo
