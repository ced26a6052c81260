#include "CycleArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "DataSource.h"
#include "PhotoFiles.h"
#include "DbSession.h"
#include "FolderMove.h"
#include "Value.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace vexlo::cycles {

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead.
size_t SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and bytes from 0xF5 up would lie
    // beyond U+10FFFF, so they yield 0 just as a stray continuation byte does.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Splits valid UTF-8 into characters; nullopt for invalid text.
std::optional<std::vector<std::string_view>> Characters(std::string_view text) {
    // The views point into the caller's buffer and are valid only as long as that buffer is.
    std::vector<std::string_view> out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
        if (n == 0 || i + n > text.size()) return std::nullopt;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
        // The fallback to the lead byte keeps the index in range for a one-byte character at the
        // very end. The tests below use c1 only when n is 3 or 4, where the loop above has already
        // proved that a second byte exists. The 0xF4 test also keeps out code points above
        // U+10FFFF.
        const auto c1 = static_cast<unsigned char>(text[i + 1 < text.size() ? i + 1 : i]);
        // Overlong forms and surrogates.
        if ((n == 3 && static_cast<unsigned char>(text[i]) == 0xE0 && c1 < 0xA0) ||
            (n == 3 && static_cast<unsigned char>(text[i]) == 0xED && c1 >= 0xA0) ||
            (n == 4 && static_cast<unsigned char>(text[i]) == 0xF0 && c1 < 0x90) ||
            (n == 4 && static_cast<unsigned char>(text[i]) == 0xF4 && c1 >= 0x90))
            return std::nullopt;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Nine digits at most keep the value below one billion, so it fits an int. The whole text has to
// be consumed: "12a" gives nullopt, and a negative number is refused as well.
std::optional<int> Number(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Checks the spelling without converting it, with the same nine-digit limit as Number, so that
// text accepted here also converts there.
bool IsDigits(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Num(std::int64_t n) { return std::to_string(n); }

// Tables whose rows belong to a user through their user column.
constexpr const char* kDailyTables[] = {"DailyMealsDB", "DailyAerobicsDB", "DailyLowerBodyDB", "DailyUpperBodyDB"};
// The further tables with a user column whose rows go with the user itself.
constexpr const char* kWholeUserTables[] = {"tmpUpperBodyDB", "tmpLowerBodyDB", "tmpAerobicsDB",
                                            "IrrMeasDB",      "SleepDB",        "DailyCustomDB"};

constexpr const char* kPartial = ".partial";

}  // namespace

// ParseArchiveBaseName rebuilds a name through this routine to check its input, so a change to the
// form has to be made in both or existing archives are no longer recognised.
std::string ArchiveName::BaseName() const {
    return std::string(kArchivePrefix) + userName + "_" + std::to_string(userId) + "_" + first + "_" + second + "_" +
           third;
}

// Month before day: an archive made on day 5 of month 3 in 2020 reads "On 3/5/2020", while its
// base name ends in "_5_3_2020".
std::string ArchiveName::ListText() const { return "For " + userName + " On " + second + "/" + first + "/" + third; }

bool IsSafeNameComponent(std::string_view name) {
    const auto chars = Characters(name);
    if (!chars || chars->empty()) return false;
    for (const std::string_view c : *chars) {
        // No byte of a longer sequence can equal a separator or an ASCII control character, so the
        // C1 range is all that is left to test here.
        if (c.size() != 1) {
            // C1 control characters (U+0080 to U+009F).
            if (c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0)
                return false;
            continue;
        }
        const auto b = static_cast<unsigned char>(c[0]);
        if (b < 0x20 || b == 0x7F || b == '/' || b == '\\') return false;
    }
    // These two consist of permitted characters but stand for the folder itself and its parent.
    return name != "." && name != "..";
}

std::optional<std::string> MakeArchiveBaseName(std::string_view userName, int userId, const Date& date) {
    // A name the handheld stored in its one-byte code page becomes UTF-8, as
    // the page shows it, so that the list's value names the file.
    const std::string name = CutCharacters(ValidUtf8(userName), kMaxArchiveUserName);
    // The check follows the cut, so it judges the text that really enters the file name. The id
    // range is the one ParseArchiveBaseName accepts.
    if (!IsSafeNameComponent(name) || userId < 1 || userId > 255) return std::nullopt;
    ArchiveName archive{name, userId, std::to_string(date.day), std::to_string(date.month), std::to_string(date.year)};
    return archive.BaseName();
}

// The user name may itself contain underscores, so the four numbers are cut off from the right and
// the remainder is the name. "ZeltBKann_b_7_5_3_2020" gives third 2020, second 3, first 5, id 7
// and the user name "ann_b".
std::optional<ArchiveName> ParseArchiveBaseName(std::string_view baseName) {
    // The 6 here and below is the length of kArchivePrefix and must change with it.
    if (baseName.size() <= 6 || baseName.substr(0, 6) != kArchivePrefix) return std::nullopt;
    std::string_view rest = baseName;
    std::string_view parts[4];  // third, second, first, id: taken from the end
    for (auto& part : parts) {
        const auto cut = rest.rfind('_');
        // A cut at 6 or later keeps the whole prefix in `rest`, so taking the name with substr(6)
        // cannot run past its end. A cut at exactly 6 leaves an empty name, which the name check
        // refuses.
        if (cut == std::string_view::npos || cut < 6) return std::nullopt;
        part = rest.substr(cut + 1);
        rest = rest.substr(0, cut);
    }
    ArchiveName out;
    out.userName = std::string(rest.substr(6));
    const auto id = Number(parts[3]);
    if (!id || *id < 1 || *id > 255 || !IsDigits(parts[2]) || !IsDigits(parts[1]) || !IsDigits(parts[0]))
        return std::nullopt;
    if (!IsSafeNameComponent(out.userName)) return std::nullopt;
    // The id is stored as a number, so an input with id "07" is rebuilt with "7" and fails the
    // comparison below.
    out.userId = *id;
    out.first = std::string(parts[2]);
    out.second = std::string(parts[1]);
    out.third = std::string(parts[0]);
    // Only the one spelling of the name the program writes.
    if (out.BaseName() != baseName) return std::nullopt;
    return out;
}

std::vector<ArchiveEntry> ListArchives(const fs::path& resFolder) {
    struct Found {
        ArchiveName name;
        int year, month, day;
    };
    std::vector<Found> found;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error while advancing ends the
    // loop with the archives found so far.
    for (auto it = fs::directory_iterator(resFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string file = it->path().filename().string();
        // The suffix test also leaves out the ".mdb.partial" file that CreateArchive works on, so
        // an unfinished archive does not appear. The working database ends in ".mdb" too, but
        // lacks the archive prefix.
        if (file.size() <= 4 || file.substr(file.size() - 4) != ".mdb") continue;
        const auto name = ParseArchiveBaseName(std::string_view(file).substr(0, file.size() - 4));
        if (!name) continue;
        // The date is compared as numbers because as text "10" would sort before "9". The parser
        // has already checked the digits, so the fallback to 0 is not reached.
        found.push_back({*name, Number(name->third).value_or(0), Number(name->second).value_or(0),
                         Number(name->first).value_or(0)});
    }
    // Each archive goes to the top of the list: the newest comes first.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // With b on the left the order is descending, and archives of the same date are ordered by
        // name and id, also descending, so the list does not depend on the order of the directory.
        return std::tie(b.year, b.month, b.day, b.name.userName, b.name.userId) <
               std::tie(a.year, a.month, a.day, a.name.userName, a.name.userId);
    });
    std::vector<ArchiveEntry> out;
    // The rebuilt value equals the file name without ".mdb", since the parser accepted only names
    // that survive this round trip.
    for (const Found& f : found) out.push_back({f.name.ListText(), f.name.BaseName()});
    return out;
}

// Joins the name unchecked. IsExistingArchive and CreateArchive parse it first, which keeps
// separators out of the path.
fs::path ArchiveDatabaseFile(const fs::path& workingFolder, std::string_view baseName) {
    return workingFolder / "res" / (std::string(baseName) + ".mdb");
}

fs::path ArchivePhotoFolder(const fs::path& workingFolder, std::string_view baseName) {
    return workingFolder / std::string(baseName);
}

bool IsExistingArchive(const fs::path& workingFolder, std::string_view value) {
    if (!ParseArchiveBaseName(value)) return false;
    std::error_code ec;
    // The database file alone decides: a photo folder without it does not count, and an error in
    // the lookup counts as not existing.
    return fs::is_regular_file(ArchiveDatabaseFile(workingFolder, value), ec);
}

fs::path PartialArchiveFile(const fs::path& workingFolder, std::string_view baseName) {
    return ArchiveDatabaseFile(workingFolder, baseName).string() + kPartial;
}

fs::path PartialPhotoFolder(const fs::path& workingFolder, std::string_view baseName) {
    return ArchivePhotoFolder(workingFolder, baseName).string() + kPartial;
}

bool WriteSnapshot(DbSession& live, const fs::path& target, std::string& error) {
    // One consistent state of the whole database, as the engine writes it.
    if (!live.Engine().WriteSnapshot(live, target.string(), error)) {
        std::error_code ec;
        fs::remove(target, ec);
        return false;
    }
    return true;
}

bool ReduceToUser(const std::string& dsn, int userId, std::string& error) {
    DbSession archive(dsn);
    if (!archive.IsConnected()) {
        error = archive.LastError().empty() ? "cannot open the archive" : archive.LastError();
        return false;
    }
    const std::string u = Num(userId);
    const bool ok = archive.InTransaction([&] {
        bool done = archive.Execute("DELETE * FROM UserDB WHERE ID <> " + u);
        for (const char* table : kDailyTables)
            done = done && archive.Execute("DELETE * FROM " + std::string(table) + " WHERE USERID <> " + u);
        done = done && archive.Execute("DELETE * FROM UserMoreInfoDB WHERE UserID <> " + u);
        // Each user has its own id block in the meal extension tables.
        done = done && archive.Execute("DELETE * FROM MealExtDB WHERE ID > " + Num(userId * 1024 + 1023) +
                                       " OR ID < " + Num(userId * 1024));
        done = done && archive.Execute("DELETE * FROM MealPortionsDB WHERE ID > " + Num(userId * 512 + 511) +
                                       " OR ID < " + Num(userId * 512));
        for (const Record& row : archive.Query("select id from MeasurementDB where userID <> " + u)) {
            const auto id = AsInt(row.At(0));
            if (!id) continue;
            done = done && archive.Execute("DELETE * FROM MeasExtDB WHERE MeasurementID = " + Num(*id));
            done = done && archive.Execute("DELETE * FROM MeasBitmapDB WHERE ID = " + Num(*id));
        }
        // The archive keeps its photos in its own folder (written from the
        // photo store), never in the database file.
        done = done && archive.Execute("DROP TABLE IF EXISTS PhotoFileDB");
        return done && archive.Execute("DELETE * FROM MeasurementDB WHERE USERID <> " + u);
    });
    if (!ok) {
        error = archive.LastError().empty() ? "the archive could not be reduced" : archive.LastError();
        return false;
    }
    // The file is renamed into place without the log beside it: everything
    // must be in the file itself. (Viewing the archive turns the log on again.)
    if (!archive.Execute("PRAGMA journal_mode=DELETE")) {
        error = "the archive could not be completed: " + archive.LastError();
        return false;
    }
    return true;
}

namespace {
// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closes now, reporting whether the data reached the file.
    bool Close() {
        const int f = fd;
        fd = -1;
        return f < 0 || ::close(f) == 0;
    }
};

std::string Reason(int error) { return std::strerror(error); }

// Copies the regular file `name` of the folder `from` into the folder `to`.
// Nothing but a regular file reached without a link is read. `skipped` is set
// for anything else.
bool CopyOne(int from, int to, const char* name, bool& skipped, std::string& error) {
    skipped = false;
    struct stat info {};
    if (::fstatat(from, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        skipped = true;
        return true;
    }
    // O_NONBLOCK: a special file slipped in after the check must not hold the copy.
    Fd in(::openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0) {
        error = "cannot read the photo " + std::string(name) + ": " + Reason(errno);
        return false;
    }
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        skipped = true;
        return true;
    }
    Fd out(::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.fd < 0) {
        error = "cannot write the photo " + std::string(name) + ": " + Reason(errno);
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read the photo " + std::string(name) + ": " + Reason(errno);
            return false;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = "cannot write the photo " + std::string(name) + ": " + Reason(w < 0 ? errno : ENOSPC);
                return false;
            }
            done += w;
        }
    }
    if (::fsync(out.fd) != 0 || !out.Close()) {
        error = "cannot write the photo " + std::string(name) + ": " + Reason(errno);
        return false;
    }
    return true;
}

// "*.jp*": an extension that starts with "jp".
bool IsPhotoName(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && name.substr(dot, 3) == ".jp";
}

void RemovePartial(const fs::path& partialFile, const fs::path& partialPhotos) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(partialFile.string() + suffix, ec);
    fs::remove_all(partialPhotos, ec);  // does not follow links
}

// The base name of a leftover `file` ending in one of `endings`, if it has the archive form.
std::optional<std::string> LeftoverBase(const std::string& file, std::initializer_list<std::string_view> endings) {
    for (const std::string_view ending : endings) {
        if (file.size() <= ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        const std::string base = file.substr(0, file.size() - ending.size());
        if (ParseArchiveBaseName(base)) return base;
    }
    return std::nullopt;
}
}  // namespace

bool CopyPhotos(const fs::path& images, const fs::path& target, std::string& error) {
    Fd from(::open(images.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (from.fd < 0) {
        error = "cannot read the photo folder: " + Reason(errno);
        return false;
    }
    if (::mkdir(target.c_str(), 0755) != 0) {
        error = "cannot create the folder " + target.filename().string() + ": " + Reason(errno);
        return false;
    }
    Fd to(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (to.fd < 0) {
        error = "cannot open the folder " + target.filename().string() + ": " + Reason(errno);
        return false;
    }
    DIR* dir = ::fdopendir(::dup(from.fd));
    if (!dir) {
        error = "cannot read the photo folder: " + Reason(errno);
        return false;
    }
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                error = "cannot read the photo folder: " + Reason(errno);
                ok = false;
            }
            break;
        }
        if (!IsPhotoName(entry->d_name)) continue;
        bool skipped = false;
        if (!CopyOne(from.fd, to.fd, entry->d_name, skipped, error)) {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    if (ok && ::fsync(to.fd) != 0) {
        error = "cannot write the folder " + target.filename().string() + ": " + Reason(errno);
        ok = false;
    }
    return ok;
}

bool CreateArchive(DbSession& live, const fs::path& workingFolder, const std::string& baseName, int userId,
                   std::string& error) {
    if (!ParseArchiveBaseName(baseName)) {
        error = "the archive name is not valid";
        return false;
    }
    const fs::path final = ArchiveDatabaseFile(workingFolder, baseName);
    const fs::path partial = PartialArchiveFile(workingFolder, baseName);
    const fs::path photos = ArchivePhotoFolder(workingFolder, baseName);
    const fs::path partialPhotos = PartialPhotoFolder(workingFolder, baseName);
    const auto fail = [&] {
        RemovePartial(partial, partialPhotos);
        return false;
    };
    RemovePartial(partial, partialPhotos);
    if (!WriteSnapshot(live, partial, error)) return fail();

    // The temporary data source must reach the snapshot and nothing else.
    bool reduced = false;
    if (!RegisterDataSource(kBackupDataSource, partial) || DataSourceFile(kBackupDataSource) != partial) {
        error = "the temporary data source could not be set up";
    } else {
        reduced = ReduceToUser(kBackupDataSource, userId, error);
    }
    RemoveDataSource(kBackupDataSource);
    std::error_code ec;
    if (reduced && fs::exists(fs::symlink_status(partial.string() + "-wal", ec))) {
        error = "the archive was not completely written";
        reduced = false;
    }
    if (!reduced) return fail();
    if (!ExportPhotosTo(live, workingFolder / "images", partialPhotos, error)) return fail();

    // Both are complete: they replace the archive of that name. The photo
    // folder first, as it can be put back when the database cannot follow.
    const bool hadPhotos = fs::exists(fs::symlink_status(photos, ec));
    if (hadPhotos ? !ExchangeFolders(partialPhotos, photos, ec) : !MoveFolder(partialPhotos, photos, ec)) {
        error = "cannot put the photos in place: " + ec.message();
        return fail();
    }
    const auto putPhotosBack = [&] {
        std::error_code undo;
        if (hadPhotos) ExchangeFolders(partialPhotos, photos, undo);
        else MoveFolder(photos, partialPhotos, undo);
    };
    // The log of the replaced archive belongs to its old contents: read into
    // the new file it would bring them back (or break it).
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path stale = final.string() + suffix;
        if (!fs::remove(stale, ec) && ec) {
            error = "cannot remove " + stale.filename().string() + ": " + ec.message();
            putPhotosBack();
            return fail();
        }
    }
    fs::rename(partial, final, ec);
    if (ec) {
        error = "cannot put the archive in place: " + ec.message();
        putPhotosBack();
        return fail();
    }
    // Now the replaced photos (when there were any).
    fs::remove_all(partialPhotos, ec);
    return true;
}

int RemoveUnfinishedArchives(const fs::path& workingFolder) {
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(workingFolder / "res", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (!LeftoverBase(file, {".mdb.partial", ".mdb.partial-wal", ".mdb.partial-shm", ".mdb.partial-journal"}))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    for (auto it = fs::directory_iterator(workingFolder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError) || it->is_symlink(typeError)) continue;
        if (!LeftoverBase(it->path().filename().string(), {kPartial})) continue;
        std::error_code removeError;
        if (fs::remove_all(it->path(), removeError) > 0) ++removed;
    }
    return removed;
}

// 78 is the character code of 'N' and 85 that of 'U', which only UserDB receives. The statements
// have no WHERE clause and so touch the rows of all users. The list is built on the first call and
// shared afterwards.
const std::vector<std::string>& ResetFlagStatements() {
    // Integer attribute columns take the character's code; the one-character
    // text columns of the measurement tables take the character itself.
    static const std::vector<std::string> statements = {
        "update UserDB set Attribute = 85",
        "update DailyMealsDB set Attribute = 78",
        "update DailyAerobicsDB set Attribute = 78",
        "update DailyLowerBodyDB set RecAttribute = 78",
        "update DailyUpperBodyDB set RecordAttr = 78",
        "update UserMoreInfoDB set Attribute = 78",
        "update ExSetupDB set ExAttribute = 78",
        "update MealsSetupDB set Attribute = 78",
        "update WeightsDB set WtAttributes = 78",
        "update MealExtDB set Attribute = 78",
        "update MealPortionsDB set Attribute = 78",
        "update MeasurementDB set Attribute = 'N'",
        "update MeasExtDB set Attribute = 'N'",
        "update MeasBitmapDB set Attribute = 'N'",
    };
    return statements;
}

bool ClearUserData(DbSession& working, int userId, ClearScope scope, bool resetFlags, const fs::path& images) {
    const std::string u = Num(userId);
    // The names the program writes for a measurement's photo: the first slot's
    // file, built from the integer id.
    std::vector<std::string> photos;
    std::set<std::string> stillNamed;
    std::vector<std::string> doomed;
    const auto files = OpenPhotoFiles(working, images);
    if (!files) return false;
    const bool committed = working.InTransaction([&] {
        photos.clear();
        stillNamed.clear();
        doomed.clear();
        bool ok = true;
        if (scope == ClearScope::WholeUser) {
            ok = working.Execute("DELETE * FROM UserDB WHERE ID = " + u);
            for (const char* table : kWholeUserTables)
                ok = ok && working.Execute("DELETE * FROM " + std::string(table) + " WHERE UserID = " + u);
        }
        for (const char* table : kDailyTables)
            ok = ok && working.Execute("DELETE * FROM " + std::string(table) + " WHERE USERID = " + u);
        ok = ok && working.Execute("DELETE * FROM UserMoreInfoDB WHERE UserID = " + u);
        ok = ok && working.Execute("DELETE * FROM MealExtDB WHERE ID >= " + Num(userId * 1024) +
                                   " and ID <= " + Num(userId * 1024 + 1023));
        ok = ok && working.Execute("DELETE * FROM MealPortionsDB WHERE ID >= " + Num(userId * 512) +
                                   " and ID <= " + Num(userId * 512 + 511));
        for (const Record& m : working.Query("select id from MeasurementDB where userID = " + u)) {
            const auto id = AsInt(m.At(0));
            if (!id) continue;
            photos.push_back(Num(*id) + "0.jpg");
            ok = ok && working.Execute("DELETE * FROM MeasExtDB WHERE MeasurementID = " + Num(*id));
            ok = ok && working.Execute("DELETE * FROM MeasBitmapDB WHERE ID = " + Num(*id));
        }
        ok = ok && working.Execute("DELETE * FROM MeasurementDB WHERE USERID = " + u);
        // "<id><type>.jpg" is not one name per row ("120.jpg" is measurement
        // 12's first photo and measurement 1's of type 20): a name that a
        // remaining row still gives is kept.
        for (const Record& row : working.Query("select ID, Type from MeasBitmapDB")) {
            const auto id = AsInt(row.At(0));
            const auto type = AsInt(row.At(1));
            if (id && type) stillNamed.insert(Num(*id) + Num(*type) + ".jpg");
        }
        for (const Record& row : working.Query("select ID from MeasurementDB")) {
            if (const auto id = AsInt(row.At(0))) stillNamed.insert(Num(*id) + "0.jpg");
        }
        for (const std::string& name : photos) {
            if (stillNamed.count(name) != 0) continue;
            doomed.push_back(name);
            doomed.push_back("BeforeMod" + name);
        }
        // Photos kept in the database go with the rows.
        ok = ok && files->RemoveWithRows(doomed);
        if (resetFlags)
            for (const std::string& statement : ResetFlagStatements()) ok = ok && working.Execute(statement);
        return ok;
    });
    if (!committed) return false;
    // Files cannot take part in the transaction: they go once the rows are gone.
    files->RemoveAfterCommit(doomed);
    return true;
}

}  // namespace vexlo::cycles
