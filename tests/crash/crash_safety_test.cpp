// Crash safety: the program saving through its pages (vexlo-crash-workload)
// is killed with SIGKILL at a random moment, many times, on one working
// folder. After each kill: every database of the working folder passes the
// engine's integrity check, every save the program reported done is there
// (log days, meal days, photos complete and decodable, copied foods, users
// added and deleted, new-cycle archives with their photos), and the program
// starts again on that folder without a message and with no half-written
// archive or empty photo file left behind; then it saves again.
//
// Usage: crash_safety_test WORKLOAD CRASH-POINT-LIBRARY PICTURE PICTURE...
// VEXLO_CRASH_KILLS (default 12) kills; VEXLO_CRASH_SEED repeats a run;
// VEXLO_CRASH_KEEP=1 keeps the working folder of a failed run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Journal.h"
#include "codecs.h"
#include "image.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace vexlo::crash {
namespace {

// Unset, empty, zero, negative or partly numeric text such as "12x" gives the fallback, so
// VEXLO_CRASH_KILLS=0 still runs the default number of kills.
long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value > 0 ? value : fallback;
}

// ---------------------------------------------------------------- the database

class Database {
public:
    // Without the create flag a missing file is an error rather than a new empty database. Write
    // access lets SQLite roll back a transaction that the kill left half done. A failure is kept
    // in error_, and Column then refuses to run.
    explicit Database(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            error_ = "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return;
        }
        // A lock still held by another process is waited for up to 10 seconds before a query
        // fails.
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The first error sticks: every later query on the same object returns nullopt, and this
    // message stays the one that explains it.
    [[nodiscard]] const std::string& Error() const { return error_; }
    // The first column of every row; nullopt (and Error()) when the query fails.
    std::optional<std::vector<std::string>> Column(const std::string& sql, const std::vector<std::string>& params = {}) {
        if (!error_.empty()) return std::nullopt;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
            return std::nullopt;
        }
        // Parameters count from 1 in SQLite, and SQLITE_TRANSIENT makes it copy the text.
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        // The loop ends on the last row or on an error. Rows read before an error are dropped, so
        // a caller never takes a partial result for a full one.
        if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (!error_.empty()) return std::nullopt;
        return rows;
    }
    // Gives -1 when the query failed, which callers can tell from a true count of 0.
    long Count(const std::string& sql, const std::vector<std::string>& params = {}) {
        const auto rows = Column(sql, params);
        return rows && !rows->empty() ? std::atol(rows->front().c_str()) : -1;
    }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

// SQLite answers with the single row "ok" for a sound file and otherwise with a row for each
// finding. Those are joined into one text, and empty means sound.
std::string Integrity(const fs::path& file) {
    Database db(file);
    const auto rows = db.Column("PRAGMA integrity_check");
    if (!rows) return db.Error();
    std::string all;
    for (const auto& row : *rows) all += (all.empty() ? "" : "; ") + row;
    return all == "ok" ? "" : all;
}

// ---------------------------------------------------------------- photos

// Empty when the file is a whole JPEG picture, else what is wrong with it.
std::string PhotoProblem(const fs::path& file) {
    // The cheap tests come first, so a truncated file gets an exact message; the full decoding at
    // the end finds damage in between.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return "cannot be read";
    if (size == 0) return "is 0 bytes";
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) return "cannot be read";
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return "does not start as a JPEG picture";
    bool ended = false;  // the end-of-picture marker, allowing a little padding after it
    // Looks at the last 31 byte pairs. For 1000 bytes, i runs from 999 down to 969, so up to 30
    // bytes may follow the marker.
    for (size_t i = bytes.size() - 1; i > 0 && i + 32 > bytes.size(); --i)
        if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) ended = true;
    if (!ended) return "is cut short (" + std::to_string(size) + " bytes, no end-of-picture marker)";
    const auto decoded = imagekit::decode(bytes, imagekit::Format::Jpeg);
    if (!decoded) return "cannot be decoded: " + decoded.error().message;
    return {};
}

// The whole name must match, so "120.jpg" and "BeforeMod120.JPG" count while "120.jpg.tmp" does
// not. Files with other names are left out of the photo checks.
bool IsProgramPhotoName(const std::string& name) {
    static const std::regex pattern("(BeforeMod)?[0-9]+\\.jpg", std::regex::icase);
    return std::regex_match(name, pattern);
}

// ---------------------------------------------------------------- the checks

struct Sandbox {
    // The journal lies in root beside work, outside the folder that the program is told to use as
    // its home.
    fs::path root, work, journal;
};

// What is wrong after a kill, before the program runs again.
std::vector<std::string> CheckAfterKill(const Sandbox& box) {
    // Works in two passes: first each file must be sound in itself, then the contents must agree
    // with the states the journal allows. The workload must be dead by now, or files and journal
    // could still change between the reads.
    std::vector<std::string> problems;
    const fs::path res = box.work / "res";
    const fs::path images = box.work / "images";
    // With an error code, a folder that does not exist yields an empty loop instead of an
    // exception.
    std::error_code ec;

    // Every database file: the working one and each archive.
    for (const auto& entry : fs::directory_iterator(res, ec)) {
        const std::string name = entry.path().filename().string();
        // A kill may leave a partial archive behind, so it is no problem yet; CheckAfterStart
        // demands that it is gone after the next start.
        if (entry.path().extension() != ".mdb" || name.find(".partial") != std::string::npos) continue;
        if (const auto bad = Integrity(entry.path()); !bad.empty())
            problems.push_back("integrity check of res/" + name + ": " + bad);
    }
    // Every photo file the program named is whole (a half-stored new photo
    // must never sit under the photo's name).
    for (const auto& entry : fs::directory_iterator(images, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsProgramPhotoName(name)) continue;
        if (const auto bad = PhotoProblem(entry.path()); !bad.empty()) problems.push_back("images/" + name + " " + bad);
    }

    // A settled key allows one state, while a save cut short by a kill allows the outcome before
    // it and the one after it.
    const JournalState state = ReadJournal(box.journal.string());
    Database db(res / "KorvaneDB.mdb");
    const auto has = [](const std::set<std::string>& values, const std::string& v) { return values.count(v) > 0; };
    const auto describe = [](const std::set<std::string>& values) {
        std::string out;
        for (const auto& v : values) out += (out.empty() ? "" : " or ") + (v == kAbsent ? std::string("absent") : v);
        return out;
    };
    for (const auto& [k, values] : state.allowed) {
        const auto& [kind, key] = k;
        if (kind == "workout" || kind == "meal") {
            // The key "3:12" splits into user 3 and day 12.
            const auto colon = key.find(':');
            const std::string table = kind == "workout" ? "DailyUpperBodyDB" : "DailyMealsDB";
            const auto notes = db.Column("select note from " + table + " where UserID = ? and day = ?",
                                         {key.substr(0, colon), key.substr(colon + 1)});
            if (!notes) {
                problems.push_back("reading " + table + ": " + db.Error());
                continue;
            }
            // If absence is allowed, the day passes whatever rows it has. Otherwise at least one
            // row must carry an allowed note.
            bool found = has(values, kAbsent);
            for (const auto& note : *notes) found = found || has(values, note);
            if (!found)
                problems.push_back("the " + kind + " day " + key + " saved with the note " + describe(values) +
                                   " is not stored (" + std::to_string(notes->size()) + " row(s) for that day)");
        } else if (kind == "photo") {
            const fs::path file = images / key;
            if (!fs::exists(file)) {
                if (!has(values, kAbsent)) problems.push_back("the stored photo images/" + key + " is gone");
                continue;
            }
            if (!PhotoProblem(file).empty()) continue;  // reported above
            const std::string hash = ContentHash(file.string());
            if (!has(values, hash) && !has(values, kAnyPhoto))
                problems.push_back("images/" + key + " is not the photo reported stored");
            // The row is demanded only when the journal has settled on this one content. While a
            // save is unfinished, or its content unknown, file and row may differ.
            if (values.size() == 1 && has(values, hash)) {
                // For "120.jpg" the last five characters, "0.jpg", are cut off and the ID is "12".
                const std::string id = key.substr(0, key.size() - 5);  // "<id>0.jpg"
                if (db.Count("select count(*) from MeasBitmapDB where ID = ? and Type = 0", {id}) < 1)
                    problems.push_back("the handheld picture row of the stored photo images/" + key + " is missing");
            }
        } else if (kind == "food") {
            // Copying a food leaves two traces, a mark on the reference row and a row in the meal
            // catalogue, and the two must agree.
            const long marked = db.Count("select count(*) from USDADB where ID = ? and isAdded <> 0", {key});
            const long copied =
                db.Count("select count(*) from MealsSetupDB where meal = (select MEAL from USDADB where ID = ?)", {key});
            // "half" is reported whatever the journal allows, because even a save cut short has to
            // leave both traces or neither.
            const std::string seen = marked > 0 && copied > 0 ? "added" : marked <= 0 && copied <= 0 ? kAbsent : "half";
            if (seen == "half")
                problems.push_back("the reference food " + key + " is " +
                                   (marked > 0 ? "marked added but not in the meal catalogue"
                                               : "in the meal catalogue but not marked added"));
            else if (!has(values, seen))
                problems.push_back("the reference food " + key + " copied into the meal catalogue is not there");
        } else if (kind == "user") {
            // A deletion reported done is journalled as "absent", while an addition never finished
            // brings in kAbsent, so both spellings of a missing user are accepted. More than one
            // row is always a problem.
            const long count = db.Count("select count(*) from UserDB where UserName = ?", {key});
            const std::string seen = count == 0 ? "absent" : "present";
            if (count > 1) problems.push_back("the user " + key + " is stored " + std::to_string(count) + " times");
            else if (!has(values, seen) && !(seen == "absent" && has(values, kAbsent)))
                problems.push_back("the user " + key + " reported " + describe(values) + " is " + seen);
        }
    }
    // Since the first error sticks in db, one message here also covers the counts that came back
    // as -1.
    if (!db.Error().empty()) problems.push_back("reading res/KorvaneDB.mdb: " + db.Error());

    // Every new cycle reported done: its archive and its photo folder.
    for (const auto& op : state.done) {
        // Cycles have no entry of their own in state.allowed, so the list of finished saves is
        // used. An unfinished cycle is not held to having an archive.
        if (op.kind != "cycle") continue;
        const fs::path archive = res / (op.key + ".mdb");
        if (!fs::exists(archive)) {
            problems.push_back("the archive res/" + op.key + ".mdb of a new cycle is gone");
            continue;
        }
        Database copy(archive);
        // The archive is opened as a database of its own and must hold exactly one row for the
        // user who began the cycle.
        if (copy.Count("select count(*) from UserDB where ID = ?", {op.user}) != 1)
            problems.push_back("the archive res/" + op.key + ".mdb does not hold its user");
        const fs::path photos = box.work / op.key;
        if (!fs::is_directory(photos)) {
            problems.push_back("the photo folder " + op.key + " of a new cycle is missing");
            continue;
        }
        for (const auto& entry : fs::directory_iterator(photos, ec)) {
            const std::string name = entry.path().filename().string();
            if (!IsProgramPhotoName(name)) continue;
            if (const auto bad = PhotoProblem(entry.path()); !bad.empty())
                problems.push_back(op.key + "/" + name + " " + bad);
        }
    }
    return problems;
}

// What the program's start left behind that a start must clear away.
std::vector<std::string> CheckAfterStart(const Sandbox& box) {
    // Meaningful only once the program has said "ready", since that is when its start-up clearing
    // is expected to be over.
    std::vector<std::string> problems;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(box.work / "res", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".partial") != std::string::npos)
            problems.push_back("the half-written archive res/" + name + " is still there after a start");
    }
    for (const auto& entry : fs::directory_iterator(box.work / "images", ec))
        if (entry.is_regular_file() && entry.file_size() == 0)
            problems.push_back("the empty file images/" + entry.path().filename().string() +
                               " is still there after a start");
    return problems;
}

// ---------------------------------------------------------------- the workload

class Workload {
public:
    Workload(const std::string& program, const std::vector<std::string>& args) {
        int in[2], out[2];
        // Close-on-exec keeps the original pipe ends out of the program; only the copies that dup2
        // makes on 0 and 1 survive. Otherwise the program would hold the write end of its own
        // input and never see it end after CloseInput.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::vector<std::string> words = {program};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and stream buffers
            // inherited from the test process.
            _exit(127);
        }
        // The parent must give up the child's ends, or reading would not report the end of output
        // once the program is gone.
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    // Kills first, so that leaving a round early by a break never leaves a program running on the
    // folder.
    ~Workload() {
        Kill();
        if (toChild_ >= 0) close(toChild_);
        if (fromChild_ >= 0) close(fromChild_);
    }

    // The next line of its output; nullopt at the deadline or when it ended.
    std::optional<std::string> ReadLine(Clock::time_point deadline) {
        for (;;) {
            // Lines already received are handed out before the deadline is looked at, so they
            // arrive even when it has passed. Text without a closing newline stays in pending_.
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{fromChild_, POLLIN, 0};
            // A timeout or an interrupted wait goes back to the deadline test above, which decides
            // whether to give up.
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(fromChild_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            pending_.append(buf, static_cast<size_t>(n));
        }
    }
    void Send(const std::string& line) {
        [[maybe_unused]] auto written = write(toChild_, line.data(), line.size());
    }
    // The program sees the end of its input, which Run uses to ask for an orderly exit after the
    // last start.
    void CloseInput() {
        close(toChild_);
        toChild_ = -1;
    }
    // Waits for it to end by itself; its exit status, or -1.
    int Wait(Clock::time_point deadline) {
        // Asks every 20 ms. A program ended by a signal gives -1, as does a missed deadline, and
        // in the latter case it is still running.
        while (pid_ > 0 && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(20000);
        }
        return -1;
    }
    // The blocking waitpid matters: once it returns, the process is gone, its locks are released
    // and nothing more is written. Clearing pid_ keeps a later call from signalling a process that
    // has reused the number.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // When it ended by itself (it was not killed here): its wait status.
    std::optional<int> Ended() {
        // WNOHANG makes this a question and not a wait. A program that has ended is reaped here,
        // so the Kill that follows does nothing.
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string pending_;
};

// The last save the journal shows as begun and not reported done.
std::string SaveInFlight(const fs::path& journal) {
    // Only the last line that is not empty counts. A "done" line, or an empty journal, reads as
    // between saves.
    std::ifstream in(journal);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::istringstream words(last);
    std::string what, seq, kind;
    words >> what >> seq >> kind;
    if (what == "begin") return "while saving: " + kind;
    if (what == "iter") return "between iterations";
    return "between saves";
}

// A picture large enough that storing it takes a moment (a phone photo's size).
bool WriteLargePicture(const fs::path& file) {
    auto image = imagekit::Image::create(2400, 1800, 24);
    if (!image) return false;
    // The fixed seed gives the same picture on every run, and the noise keeps the JPEG from
    // shrinking to a small file.
    std::mt19937 noise(7);
    for (int y = 0; y < image->height(); ++y) {
        std::uint8_t* row = image->row(y);
        for (int x = 0; x < image->width(); ++x) {
            // No sum overflows a byte: x / 10 is at most 239 and the noise adds up to 15, giving
            // 254. The other channels reach 224 and 246.
            row[3 * x] = static_cast<std::uint8_t>(x / 10 + (noise() & 15));
            row[3 * x + 1] = static_cast<std::uint8_t>(y / 8);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 17);
        }
    }
    return imagekit::save_jpeg(*image, file).ok();
}

// Photo, workout day, meal day, food, user added, user deleted, photo, new cycle.
constexpr int kSavesPerIteration = 8;

// One kill and what came of it. The problems are filled in twice: by the check right after the
// kill and by the next start, which shows whether the program could recover.
struct Round {
    long delayMs = 0;
    std::string after;
    std::string when;
    std::vector<std::string> problems;
};

int Run(const std::string& program, const std::string& crashPoint, std::vector<std::string> pictures) {
    // The seed repeats the random draws, but the unaimed delays also scale with the measured
    // spanMs, so the moments of the kills can still differ between runs.
    const long kills = EnvNumber("VEXLO_CRASH_KILLS", 12);
    const auto seed = static_cast<unsigned long>(
        EnvNumber("VEXLO_CRASH_SEED", static_cast<long>(std::random_device{}() & 0x7fffffff)));
    std::cout << "crash safety: " << kills << " kills, seed " << seed << " (VEXLO_CRASH_SEED=" << seed
              << " repeats it)" << std::endl;
    std::mt19937_64 random(seed);

    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // it has to run before box copies the path.
    char pattern[] = "/tmp/vexlo-crash-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::cout << "cannot create a temporary folder\n";
        return 2;
    }
    Sandbox box{pattern, fs::path(pattern) / "work", fs::path(pattern) / "journal"};
    fs::create_directories(box.root / "channel");
    chmod((box.root / "channel").c_str(), 0700);
    fs::create_directories(box.root / "private");
    // Set before any fork, so each program started below inherits these paths. LD_PRELOAD has no
    // effect on the test process itself, which is already loaded.
    setenv("VEXLO_HOME", box.work.c_str(), 1);
    setenv("VEXLO_REGISTRY", (box.root / "registry").c_str(), 1);
    setenv("ODBCINI", (box.root / "odbc.ini").c_str(), 1);
    setenv("VEXLO_CHANNEL_DIR", (box.root / "channel").c_str(), 1);
    setenv("VEXLO_TEMP_DIR", (box.root / "private").c_str(), 1);
    setenv("VEXLO_HANDHELD_HOME", (box.root / "handheld").c_str(), 1);
    setenv("LD_PRELOAD", fs::absolute(crashPoint).c_str(), 1);  // inert until armed
    const fs::path large = box.root / "large.jpg";
    if (!WriteLargePicture(large)) {
        std::cout << "cannot write the large picture\n";
        return 2;
    }
    pictures.push_back(large.string());
    for (auto& picture : pictures) picture = fs::absolute(picture).string();  // the program works in its own folder
    std::vector<std::string> args = {box.journal.string()};
    args.insert(args.end(), pictures.begin(), pictures.end());

    const auto started = Clock::now();
    std::vector<Round> rounds;
    long spanMs = 0;  // one iteration of the workload, measured in the first round
    std::string setupError;
    // Round r starts the program (the start after kill r - 1), lets it save,
    // and kills it; the last start only checks that it comes up.
    for (long r = 0; r <= kills && setupError.empty(); ++r) {
        // Every third kill comes from inside the workload, right after it
        // opened a file of the working folder for writing and emptied it.
        const int atOpen = r % 3 == 2 ? std::uniform_int_distribution<int>(1, 8)(random) : 0;
        // The preloaded library looks at VEXLO_CRASH_AT_OPEN and not at this name, so setting it
        // here does not by itself start the counting. The variable is removed in other rounds
        // because the environment lasts from one round to the next.
        if (atOpen > 0) setenv("VEXLO_CRASH_ARM", std::to_string(atOpen).c_str(), 1);
        else unsetenv("VEXLO_CRASH_ARM");
        Workload workload(program, args);
        // A failed start is charged to the kill before it. The first start has none, so its
        // failure goes to setupError and ends the run. The pointer leads into rounds and is valid
        // only until push_back at the end of the loop body.
        std::vector<std::string>* blame = rounds.empty() ? nullptr : &rounds.back().problems;
        auto problem = [&](const std::string& what) {
            if (blame) blame->push_back(what);
            else setupError = what;
        };
        // Only the workload's own lines count (a library may print too).
        const auto ownLine = [&](Clock::time_point deadline) -> std::optional<std::string> {
            // The deadline is a fixed point in time, so skipped lines do not extend it.
            while (auto line = workload.ReadLine(deadline))
                if (*line == "ready" || line->rfind("iteration ", 0) == 0 || line->rfind("saving ", 0) == 0 ||
                    line->rfind("start-failed:", 0) == 0 ||
                    line->rfind("workload-failed:", 0) == 0)
                    return line;
            return std::nullopt;
        };
        const auto ready = ownLine(Clock::now() + std::chrono::seconds(120));
        if (!ready || *ready != "ready") {
            problem("the program did not start again: " + (ready ? *ready : std::string("no answer within 120 s")));
            break;
        }
        // Done before "go" is sent, so the folder is seen as the start left it, with no new saves
        // asked for.
        for (const auto& p : CheckAfterStart(box)) problem(p);
        // With 12 kills, r runs from 0 to 12, and the last pass only proves that the program comes
        // up after kill 12 and ends with status 0.
        if (r == kills) {
            workload.CloseInput();
            if (workload.Wait(Clock::now() + std::chrono::seconds(30)) != 0)
                problem("the program did not end after its last start");
            break;
        }
        workload.Send("go\n");
        const auto go = Clock::now();
        // The first round lets one whole iteration finish before its kill is planned, because the
        // range of the delays depends on that time.
        if (spanMs == 0) {
            auto first = ownLine(go + std::chrono::seconds(300));
            while (first && first->rfind("saving ", 0) == 0) first = ownLine(go + std::chrono::seconds(300));
            if (!first || first->rfind("iteration ", 0) != 0) {
                problem("the workload stopped: " + (first ? *first : std::string("no iteration within 300 s")));
                break;
            }
            spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - go).count();
            std::cout << "one iteration of saves takes " << spanMs << " ms" << std::endl;
        }
        Round round;
        // A kill comes at any moment of an iteration (a start's
        // first pages load slower than later ones: half an iteration more
        // reaches its last saves too) or at a random moment
        // within the first 300 ms of a save chosen at random, since the saves
        // themselves are short next to the page work around them.
        const bool aimed = r % 3 == 1;
        // Rounds take turns by r % 3: 0 kills after a delay alone, 1 aims at a save, and 2 arms
        // the crash point with the delay as a fallback. The value -1 means that no save is aimed
        // at.
        int savesToSkip = aimed ? std::uniform_int_distribution<int>(0, kSavesPerIteration - 1)(random) : -1;
        // If an iteration takes 2000 ms, an unaimed delay lies between 0 and 3000 ms.
        round.delayMs = std::uniform_int_distribution<long>(0, aimed ? 300 : spanMs * 3 / 2)(random);
        // For an aimed kill, 300 s is only an upper limit until the chosen save begins and sets
        // the real moment.
        auto at = aimed ? go + std::chrono::seconds(300) : Clock::now() + std::chrono::milliseconds(round.delayMs);
        round.after = aimed    ? "after save " + std::to_string(savesToSkip + 1) + " of an iteration began"
                      : atOpen ? "into the saves or at file truncation " + std::to_string(atOpen)
                               : "into the saves";
        bool stopped = false;
        while (const auto line = ownLine(at)) {
            // With savesToSkip at 2, the first two "saving" lines lower it to 0, and the third
            // sets the deadline and leaves -1, so later lines cannot move it again.
            if (line->rfind("saving ", 0) == 0 && savesToSkip >= 0 && savesToSkip-- == 0)
                at = Clock::now() + std::chrono::milliseconds(round.delayMs);
            // Progress lines are passed over. Anything else that gets through ownLine is a failure
            // message or an unexpected "ready", and ends the run.
            if (line->rfind("iteration ", 0) == 0 || line->rfind("saving ", 0) == 0) continue;
            problem("the workload stopped: " + *line);
            stopped = true;
            break;
        }
        if (stopped) break;
        // The loop above also ends when the output closes. Only an armed round may end that way,
        // and only by SIGKILL; any other exit is a failure of the workload.
        if (const auto status = workload.Ended();
            status && !(atOpen > 0 && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)) {
            problem("the workload ended by itself before it was killed");
            break;
        }
        // Read just before the kill and used only in the report; CheckAfterKill reads the journal
        // again once the process is gone.
        round.when = SaveInFlight(box.journal);
        workload.Kill();
        round.problems = CheckAfterKill(box);
        rounds.push_back(std::move(round));
    }

    long survived = 0;
    // Printed only after all rounds, because a start can still add problems to the kill before it.
    for (size_t i = 0; i < rounds.size(); ++i) {
        const Round& round = rounds[i];
        std::cout << "kill " << i + 1 << " (" << round.delayMs << " ms " << round.after << ", " << round.when << "): "
                  << (round.problems.empty() ? "survived" : "NOT survived") << "\n";
        for (const auto& p : round.problems) std::cout << "    " << p << "\n";
        if (round.problems.empty()) ++survived;
    }
    const JournalState state = ReadJournal(box.journal.string());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    std::cout << "saves reported done: " << state.done.size() << " of " << state.begun << " asked for, in "
              << seconds << " s\n";
    if (!setupError.empty()) std::cout << "the workload could not run: " << setupError << "\n";
    std::cout << "kills survived: " << survived << " of " << rounds.size() << " (seed " << seed << ")" << std::endl;

    // The number of rounds must equal the number of kills, so a run that broke off early fails
    // even if each kill it reached was survived.
    const bool passed = setupError.empty() && survived == static_cast<long>(rounds.size()) &&
                        static_cast<long>(rounds.size()) == kills;
    std::error_code ec;
    std::ofstream(box.root / "handheld" / "HotSync.close").put('\n');  // the manager the program started
    // The folder stays only when the run failed and VEXLO_CRASH_KEEP is set, whatever its value.
    if (passed || !std::getenv("VEXLO_CRASH_KEEP")) fs::remove_all(box.root, ec);
    else std::cout << "the working folder is kept in " << box.root << "\n";
    return passed ? 0 : 1;
}

}  // namespace
}  // namespace vexlo::crash

int main(int argc, char** argv) {
    // At least two pictures are required, besides the large one that Run adds itself.
    if (argc < 5) {
        std::cerr << "usage: crash_safety_test WORKLOAD CRASH-POINT-LIBRARY PICTURE PICTURE...\n";
        return 2;
    }
    // Writing to a workload that has already died then returns an error instead of ending the
    // test; the missing answer is noticed by the next read.
    signal(SIGPIPE, SIG_IGN);
    // The exit status is 0 when every kill was survived, 1 when the run failed and 2 when it could
    // not be set up.
    return vexlo::crash::Run(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
}
