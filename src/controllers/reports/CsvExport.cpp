/*
 * Exports the database as a set of CSV files, for one user or for all of them. ExportCsv loads the
 * users and catalogues into Sources, then goes through the Kinds table, where each entry pairs a
 * file name and header with the function that appends one user's rows. All texts are built in
 * memory inside one transaction, then written to temporary files, and put in place last. A failed
 * query travels as a ReadFailure exception from Rows up to ExportCsv. DescribeExport turns the
 * result into a message for the user.
 */
#include "CsvExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>

#include "controllers/logs/AerobicsLog.h"
#include "controllers/logs/DailyLowerBodyDB.h"
#include "controllers/logs/DailyMealDay.h"
#include "controllers/logs/DailyUpperBodyDB.h"
#include "controllers/logs/DayLists.h"
#include "controllers/reports/SleepMeasReport.h"
#include "controllers/tracking/BodyFigures.h"
#include "controllers/tracking/MeasurementDB.h"
#include "controllers/tracking/TrackingPage.h"
#include "data/DbSession.h"
#include "pagehost/PageHelpers.h"
#include "pagehost/ScriptText.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace vexlo::reports {

namespace {

using Row = std::vector<std::string>;

// The name and goal are already cell texts when ReadSources stores them, so the row functions add
// them to a line as they are. The two flags choose the units of the measurement file.
struct User {
    int id = 0;
    std::string name;
    std::string goal;
    bool centimetres = false;
    bool kilograms = false;
};

// What the rows of every file are read with: the connection, the users
// exported and the catalogues their records refer to.
struct Sources {
    // A reference, so Sources must not outlive the session it was read from.
    DbSession& db;
    std::vector<User> users;
    // Exercise names are stored as finished cell texts, while the food rows below stay raw and are
    // converted when a line is built.
    std::map<int, std::string> exercises;
    std::map<int, double> weights;  // pounds, by WeightsDB id
    std::map<int, Record> foods;    // MealsSetupDB rows by id
};

// A query that failed ends the export: a file missing rows would look complete.
struct ReadFailure {
    std::string reason;
};

// The row functions do their reading through this helper, so none of them has to check for a
// failed query. Call it where ReadFailure is caught, as it is inside the transaction of ExportCsv.
std::vector<Record> Rows(DbSession& db, std::string_view sql, const std::vector<Value>& params = {}) {
    auto rows = db.QueryRows(sql, params);
    if (!rows) throw ReadFailure{db.LastError().empty() ? "the database could not be read" : db.LastError()};
    return std::move(*rows);
}

// --- field texts ---------------------------------------------------------------

// Stored text as a cell: valid UTF-8, and never taken for a formula. A
// spreadsheet runs a cell that begins with = + - @ (or a tab or CR before
// one) as a formula, so such a text gets a leading apostrophe, which the
// spreadsheet shows as text.
std::string CellText(std::string_view stored) {
    std::string text = ValidUtf8(stored);
    // The test looks at the first character only, so "-5 kg" becomes "'-5 kg" and "5-10" stays as
    // it is. Numbers are formatted elsewhere and do not pass through here, which keeps a negative
    // number a number.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    return text;
}

std::string Text(const Record& row, std::string_view column) { return CellText(row.Text(column)); }

// A note the sheets store as a single space when it is empty.
std::string Note(const Record& row, std::string_view column) {
    const std::string note = row.Text(column);
    return note == " " ? std::string() : CellText(note);
}

// A number kept in a 4-byte float column, as short as it reads back the same.
std::string StoredNumber(std::optional<double> value) {
    // A missing value gives an empty cell, which a reader can tell from a stored 0.
    if (!value || !std::isfinite(*value)) return "";
    char text[32];
    // The cast back to float is what keeps the text short: a stored 2.7 comes back as the double
    // 2.700000047683716, and only as a float does it print as 2.7 again.
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(*value)).ptr;
    return std::string(text, end);
}

std::string Whole(std::optional<std::int64_t> value) { return value ? std::to_string(*value) : std::string(); }

std::string IsoDate(const Record& row) {
    const auto date = logs::ReadDate(row.Text("date"));
    return date ? date->ToIso() : std::string();
}

std::string Clock(const std::optional<TimeOfDay>& time) {
    return time ? FormatC("%02d:%02d", time->hour, time->minute) : std::string();
}

// Only category 1 counts as actual; a missing or different value is exported as a plan.
const char* PlanOrActual(const Record& row) { return row.Int("category").value_or(0) == 1 ? "Actual" : "Plan"; }

template <typename Map>
std::string NameOf(const Map& names, int id) {
    // An id that is no longer in the catalogue gives an empty cell, and the rest of the line is
    // still exported.
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
}

// --- the rows of each file ------------------------------------------------------

void UserRows(Sources& s, const User& user, std::vector<Row>& out) {
    std::string birth, address;
    // A user without a row here still gets a line, with the birth date and the form of address
    // left empty.
    const auto more = Rows(s.db, "select BirthDate, Gender from UserMoreInfoDB where UserID = ?", {std::int64_t{user.id}});
    if (!more.empty()) {
        if (const auto date = logs::ReadDate(more.front().Text("BirthDate"))) birth = date->ToIso();
        if (const auto gender = more.front().Int("Gender"))
            address = CMeasurementDB::GenderTitle(static_cast<int>(*gender));
    }
    out.push_back({std::to_string(user.id), user.name, user.goal, birth, address, user.centimetres ? "cm" : "in",
                   user.kilograms ? "kg" : "lb"});
}

// Writes one line per set, so the values of the day itself, such as times and note, repeat on each
// of them. The two logs live in separate tables and are read one after the other, so the lines are
// collected with sort keys first and moved to the output once they are in order.
void WorkoutRows(Sources& s, const User& user, std::vector<Row>& out) {
    struct Log {
        const char* name;
        const logs::WeightLogFamily& family;
    };
    const Log logsOfUser[] = {{"Upper body", CDailyUpperBodyDB::FamilyTable()},
                              {"Lower body", CDailyLowerBodyDB::FamilyTable()}};
    // Both logs' days in programme order.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t, Row>> rows;
    for (std::size_t l = 0; l < std::size(logsOfUser); ++l) {
        const Log& log = logsOfUser[l];
        const std::string sql = std::string("select * from ") + log.family.log.logTable +
                                " where UserID = ? order by day, category";
        for (const Record& day : Rows(s.db, sql, {std::int64_t{user.id}})) {
            std::vector<logs::BodyPartBlock> blocks;
            logs::ReadBlocks(log.family, day, blocks);
            // The block index also picks the body part's name, so ReadBlocks must not return more
            // blocks than the family has names.
            for (std::size_t b = 0; b < blocks.size(); ++b)
                for (std::size_t set = 0; set < std::size(blocks[b].sets); ++set) {
                    const logs::SetValues& values = blocks[b].sets[set];
                    // Sets 1-5 share one exercise, the last set has its own.
                    const bool last = set + 1 == std::size(blocks[b].sets);
                    const int exercise = last ? blocks[b].exercise6 : blocks[b].exercise1to5;
                    // The set holds an id of the weights catalogue, not a weight. The cell gets
                    // the catalogue's pounds whatever unit the user has chosen, as the column
                    // heading says, and stays empty for an unknown id.
                    const auto weight = s.weights.find(values.weight);
                    rows.emplace_back(
                        day.Int("day").value_or(0), day.Int("category").value_or(0), l,
                        Row{user.name, IsoDate(day), Whole(day.Int("day")), PlanOrActual(day), log.name,
                            Clock(logs::ReadTime(day.Text("starttime"))), Clock(logs::ReadTime(day.Text("endtime"))),
                            log.family.bodyParts[b], std::to_string(set + 1), NameOf(s.exercises, exercise),
                            std::to_string(values.reps),
                            weight == s.weights.end() ? std::string() : StoredNumber(weight->second),
                            std::to_string(values.rest), std::to_string(values.intensity), Note(day, "note")});
                }
        }
    }
    // The keys are day, category and log, so day 3 gives upper body plan, lower body plan, upper
    // body actual, lower body actual. Body part and set are not among the keys: the sort has to be
    // stable to keep them in the order they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    for (auto& row : rows) out.push_back(std::move(std::get<3>(row)));
}

// Writes one line per minute: a day of 20 minutes gives 20 lines, numbered from 1, and a day of 0
// minutes gives none.
void AerobicsRows(Sources& s, const User& user, std::vector<Row>& out) {
    for (const Record& day : Rows(s.db, "select * from DailyAerobicsDB where UserID = ? order by day, category",
                                  {std::int64_t{user.id}})) {
        const int minutes = logs::ReadTotalMinutes(day);
        const auto intensities = logs::ReadIntensities(day.Text("intensity"), minutes);
        const std::string exercise = NameOf(s.exercises, static_cast<int>(day.Int("exercise").value_or(0)));
        for (int m = 0; m < minutes; ++m) {
            // The list is indexed without a check, so ReadIntensities has to return at least as
            // many entries as the minutes it was given.
            const int intensity = intensities[m];
            out.push_back({user.name, IsoDate(day), Whole(day.Int("day")), PlanOrActual(day), exercise,
                           Clock(logs::ReadTime(day.Text("starttime"))), Clock(logs::ReadTime(day.Text("endtime"))),
                           std::to_string(m + 1),
                           intensity == logs::kMissingIntensity ? std::string() : std::to_string(intensity),
                           Note(day, "note")});
        }
    }
}

// The nutrient columns of a catalogue item, in the order of the header.
constexpr const char* kNutrients[] = {"calories", "total_fat", "saturated_fat", "sugar",       "cholesterol",
                                      "dietary_fiber", "potassium", "sodium",   "total_carbs", "protein"};

// Writes one line per food or supplement eaten in an interval. The day's water and note repeat on
// each of these lines, so adding up the water column counts a day several times. A day without a
// listed item gives no line at all.
void MealRows(Sources& s, const User& user, std::vector<Row>& out) {
    for (const Record& row : Rows(s.db, "select * from DailyMealsDB where UserID = ? order by day, category",
                                  {std::int64_t{user.id}})) {
        const meallog::DayRecord day = meallog::ReadDay(s.db, row);
        for (int kind = 0; kind < meallog::kKinds; ++kind) {
            const meallog::IntervalSet& set = day.sets[kind];
            for (int i = 0; i < meallog::kIntervals; ++i) {
                // An interval may have no list, which is different from an empty one; the test
                // must come before the list is dereferenced.
                if (!set.lists[i]) continue;
                for (const int id : *set.lists[i]) {
                    // Ids of 0 and below name no catalogue item and are passed over.
                    if (id <= 0) continue;
                    Row line{user.name,
                             IsoDate(row),
                             std::to_string(day.day),
                             PlanOrActual(row),
                             kind == 0 ? "Meal" : "Supplement",
                             std::to_string(i + 1),
                             Clock(set.times[i])};
                    // A food that has left the catalogue still gets its line. Its name and all ten
                    // nutrients are added as empty cells, because leaving them out would shift
                    // water and note into the wrong columns.
                    const auto food = s.foods.find(id);
                    line.push_back(food == s.foods.end() ? std::string() : Text(food->second, "meal"));
                    for (const char* nutrient : kNutrients)
                        line.push_back(food == s.foods.end() ? std::string() : StoredNumber(food->second.Real(nutrient)));
                    line.push_back(std::to_string(day.water));
                    line.push_back(CellText(day.note));
                    out.push_back(std::move(line));
                }
            }
        }
    }
}

// The ten lengths of a measurement, in the order of the header.
constexpr const char* kLengths[] = {"l_thigh", "r_thigh", "l_arms", "r_arms", "l_calf",
                                    "r_calf",  "chest",   "waist",  "neck",   "hips"};

// The stored lengths are inches and the weights pounds; the two lambdas convert them to the user's
// units just before formatting. Everything derived is computed from the stored figures first, so
// the ratio and the body mass index come out the same for every choice of units.
void MeasurementRows(Sources& s, const User& user, std::vector<Row>& out) {
    const auto length = [&](double inches) {
        return tracking::TwoDecimals(user.centimetres ? inches * tracking::kCentimetresPerInch : inches);
    };
    const auto mass = [&](double pounds) {
        return tracking::TwoDecimals(user.kilograms ? pounds * tracking::kKilogramsPerPound : pounds);
    };
    for (const Record& m : Rows(s.db, "select * from MeasurementDB where UserID = ? order by date, ID",
                                {std::int64_t{user.id}})) {
        Row line{user.name, IsoDate(m), user.centimetres ? "cm" : "in", user.kilograms ? "kg" : "lb"};
        // A missing length is exported as 0, unlike the extension values below, which are left
        // empty when their row is missing.
        for (const char* column : kLengths) line.push_back(length(m.Real(column).value_or(0.0)));
        std::optional<Record> extension;
        if (const auto id = m.Int("ID")) {
            // Runs once per measurement. Older or partial measurements may have no extension row,
            // and then its cells are empty.
            const auto rows = Rows(s.db, "select * from MeasExtDB where MeasurementID = ?", {*id});
            if (!rows.empty()) extension = rows.front();
        }
        for (const char* girth : {"Abdominals", "Forearm", "Wrist"})
            line.push_back(extension ? length(extension->Real(girth).value_or(0.0)) : std::string());
        const double height = extension ? static_cast<double>(extension->Int("Height").value_or(0)) : 0.0;
        line.push_back(extension ? length(height) : std::string());
        const double pounds = m.Real("weight").value_or(0.0);
        const double fat = m.Real("fat").value_or(0.0);
        line.push_back(mass(pounds));
        line.push_back(tracking::TwoDecimals(fat));
        // Lean and fat mass are worked out in pounds and converted afterwards; passing converted
        // weights to these functions would mix the units.
        line.push_back(mass(tracking::LeanPounds(pounds, fat)));
        line.push_back(mass(tracking::FatPounds(pounds, fat)));
        const auto ratio = tracking::WaistToHip(m.Real("waist").value_or(0.0), m.Real("hips").value_or(0.0));
        line.push_back(ratio ? FormatC("%.3f", *ratio) : std::string());
        // The height divides in the body mass index, so a missing or zero height leaves the cell
        // empty.
        line.push_back(extension && height > 0 ? FormatC("%.1f", tracking::BodyMassIndex(pounds, height)) : std::string());
        line.push_back(Note(m, "note"));
        out.push_back(std::move(line));
    }
}

// Values are exported as stored, without units or conversion, and a missing one gives an empty
// cell instead of a 0 that would read as a measured value.
void VitalRows(Sources& s, const User& user, std::vector<Row>& out) {
    for (const Record& v : Rows(s.db, "select * from IrrMeasDB where UserID = ? order by date, ID",
                                {std::int64_t{user.id}})) {
        Row line{user.name, IsoDate(v)};
        for (const char* column : {"SysBP", "DiaBP", "HR", "Sugar", "Cholesterol", "Oth1", "Oth2", "Oth3"})
            line.push_back(StoredNumber(v.Real(column)));
        line.push_back(Note(v, "note"));
        out.push_back(std::move(line));
    }
}

void SleepRows(Sources& s, const User& user, std::vector<Row>& out) {
    for (const Record& night : Rows(s.db, "select * from SleepDB where UserID = ? order by date, ID",
                                    {std::int64_t{user.id}})) {
        out.push_back({user.name, IsoDate(night), Clock(logs::ReadTime(night.Text("SleepTime"))),
                       Clock(logs::ReadTime(night.Text("WakeupTime"))), StoredNumber(night.Real("Hours")),
                       CSleepMeasReport::QualityText(night.Int("Quality").value_or(-1)), Note(night, "note")});
    }
}

// --- the table of files -----------------------------------------------------------

using RowsOfUser = void (*)(Sources&, const User&, std::vector<Row>&);

// Ties a file's header to the function that fills it. The cells a function adds must match the
// header in number and order; nothing checks this when the program runs.
struct Kind {
    CsvFileKind file;
    RowsOfUser rows;
};

// The order here is the order in which files are read, written and reported. To add a file, write
// a row function and add its entry. The table is static because ExportCsv keeps pointers to its
// entries.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {{"users.csv", {"User ID", "Name", "Goal", "Birth date", "Form of address", "Length unit", "Weight unit"}},
         UserRows},
        {{"workouts.csv",
          {"User", "Date", "Programme day", "Plan or actual", "Workout", "Start", "End", "Body part", "Set",
           "Exercise", "Repetitions", "Weight (lb)", "Rest (min)", "Intensity", "Note"}},
         WorkoutRows},
        {{"aerobics.csv",
          {"User", "Date", "Programme day", "Plan or actual", "Exercise", "Start", "End", "Minute", "Intensity",
           "Note"}},
         AerobicsRows},
        {{"meals.csv",
          {"User", "Date", "Programme day", "Plan or actual", "Meal or supplement", "Interval", "Time", "Food",
           "Calories (kcal)", "Total fat (g)", "Saturated fat (g)", "Sugar (g)", "Cholesterol (mg)",
           "Dietary fibre (g)", "Potassium (mg)", "Sodium (mg)", "Total carbohydrates (g)", "Protein (g)", "Water",
           "Note"}},
         MealRows},
        {{"measurements.csv",
          {"User", "Date", "Length unit", "Weight unit", "Left thigh", "Right thigh", "Left arm", "Right arm",
           "Left calf", "Right calf", "Chest", "Waist", "Neck", "Hips", "Abdominals", "Forearm", "Wrist", "Height",
           "Weight", "Body fat (%)", "Lean mass", "Fat mass", "Waist-to-hip ratio", "Body mass index", "Note"}},
         MeasurementRows},
        {{"vital_signs.csv",
          {"User", "Date", "Systolic blood pressure", "Diastolic blood pressure", "Heart rate", "Blood sugar",
           "Cholesterol", "Other 1", "Other 2", "Other 3", "Note"}},
         VitalRows},
        {{"sleep.csv", {"User", "Date", "Sleep time", "Wake-up time", "Hours", "Quality", "Note"}}, SleepRows},
    };
    return kinds;
}

// Collects what the row functions share, so the catalogues are read once and not again for each
// user. With an id in `only` the other users are skipped; an id that does not exist leaves the
// user list empty, which ExportCsv reports as an error.
Sources ReadSources(DbSession& db, std::optional<int> only) {
    Sources s{db, {}, {}, {}, {}};
    for (const Record& row : Rows(db, "select ID, UserName, UserGoal from UserDB order by ID")) {
        const auto id = row.Int("ID");
        if (!id || (only && *id != *only)) continue;
        User user;
        user.id = static_cast<int>(*id);
        user.name = Text(row, "UserName");
        user.goal = Text(row, "UserGoal");
        // A user without a choice of their own has inches and pounds.
        std::uint32_t unit1 = 0, unit2 = 0;
        ReadUserUnits(user.id, unit1, unit2);
        // Each of the two units is chosen separately, so a user can have centimetres together with
        // pounds.
        user.centimetres = unit1 == 1;
        user.kilograms = unit2 == 1;
        s.users.push_back(std::move(user));
    }
    for (const Record& row : Rows(db, "select ID, ExName from ExSetupDB"))
        if (const auto id = AsInt(row.At(0))) s.exercises.try_emplace(static_cast<int>(*id), CellText(AsText(row.At(1))));
    // try_emplace keeps the first row if an id turns up twice. A catalogue weight without a value
    // counts as 0 pounds, while an id that is absent gives an empty cell in the workout file.
    for (const Record& row : Rows(db, "select ID, Weights from WeightsDB"))
        if (const auto id = AsInt(row.At(0))) s.weights.try_emplace(static_cast<int>(*id), AsDouble(row.At(1)).value_or(0.0));
    for (const Record& row : Rows(db, "select * from MealsSetupDB"))
        if (const auto id = row.Int("ID")) s.foods.try_emplace(static_cast<int>(*id), row);
    return s;
}

// Lines are grouped by user, in id order. The count handed back leaves out the header, so a file
// without data still has its heading line and is reported with 0 rows.
std::string FileContents(Sources& s, const Kind& kind, std::size_t& rows) {
    std::vector<Row> lines;
    for (const User& user : s.users) kind.rows(s, user, lines);
    rows = lines.size();
    std::vector<std::string> header(kind.file.columns.begin(), kind.file.columns.end());
    std::string text = CsvLine(header);
    for (const Row& line : lines) text += CsvLine(line);
    return text;
}

}  // namespace

// Fields are quoted only when they hold a comma, a quote or a line break, and quotes inside are
// doubled: 5" bar becomes "5"" bar". Line breaks within a note stay inside the quotes, so one
// record may cover several lines of the file.
std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string& field = fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (const char c : field) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

const std::vector<CsvFileKind>& CsvFileKinds() {
    // Copied from the internal table on the first call, so the public list cannot drift from what
    // is really exported.
    static const std::vector<CsvFileKind> files = [] {
        std::vector<CsvFileKind> out;
        for (const Kind& kind : Kinds()) out.push_back(kind.file);
        return out;
    }();
    return files;
}

// Works in three stages: read everything, write all temporary files, then put them in place. An
// error in the first two leaves existing files as they were. In the last stage files are replaced
// one at a time, so an error there can leave some new and some old, and result.written tells which
// were done.
CsvExportResult ExportCsv(DbSession& db, const std::filesystem::path& folder, std::optional<int> user) {
    CsvExportResult result;
    // Every file's rows are read first, in one transaction, so the files
    // describe one state of the database and nothing is replaced when a read fails.
    std::vector<std::pair<const Kind*, std::string>> contents;
    // Runs parallel to contents and later to files: the same index means the same file in all
    // three.
    std::vector<std::size_t> rowCounts;
    std::string readError;
    const bool read = db.InTransaction([&] {
        try {
            // The users and catalogues are read inside the transaction too, so the ids in the
            // records are looked up in the same state of the database.
            Sources sources = ReadSources(db, user);
            if (user && sources.users.empty()) {
                readError = "there is no user with the id " + std::to_string(*user);
                return false;
            }
            for (const Kind& kind : Kinds()) {
                std::size_t rows = 0;
                contents.emplace_back(&kind, FileContents(sources, kind, rows));
                rowCounts.push_back(rows);
            }
        } catch (const ReadFailure& failure) {
            // The exception is caught inside the callback and turned into false, so it does not
            // pass through InTransaction.
            readError = "the database could not be read (" + ValidUtf8(failure.reason) + ")";
            return false;
        }
        return true;
    });
    if (!read) {
        // An empty readError means that the callback reported nothing itself and the transaction
        // failed around it.
        result.error = readError.empty() ? "the database could not be read" : readError;
        return result;
    }

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories accepts a folder that is already there. If the path is some other kind of
    // file and no error code is set, the message below says that a file is in the way.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        result.error = "the folder " + folder.string() + " cannot be made (" +
                       (ec ? ec.message() : std::string("a file of that name is in the way")) + ")";
        return result;
    }
    // Every file complete on the disk under its temporary name before the
    // first is put in place: a write that fails replaces nothing.
    std::vector<std::unique_ptr<platform::AtomicFile>> files;
    for (const auto& [kind, text] : contents) {
        auto file = std::make_unique<platform::AtomicFile>(folder / kind->file.file);
        // The three steps stop at the first failure, and the message is taken from the file that
        // failed.
        if (!file->ok() || !file->Write(text) || !file->Finish()) {
            result.error = file->Error();
            return result;  // the temporaries go with their objects
        }
        files.push_back(std::move(file));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->Commit()) {
            result.error = files[i]->Error();
            return result;
        }
        // Added only after the commit has succeeded, so the list stays true when a later file
        // fails.
        result.written.push_back({contents[i].first->file.file, rowCounts[i]});
    }
    result.ok = true;
    return result;
}

std::string DescribeExport(const CsvExportResult& result, const std::filesystem::path& folder) {
    const auto list = [&] {
        std::string text;
        for (const CsvFileWritten& file : result.written)
            text += "\n" + file.file + ": " + std::to_string(file.rows) + (file.rows == 1 ? " row" : " rows");
        return text;
    };
    // The list begins each entry with a line break, which together with the one here leaves a
    // blank line before the first file.
    if (result.ok) return "The data was exported to " + folder.string() + ":\n" + list();
    std::string text = "The data could not be exported to " + folder.string() + ": " + result.error + ".";
    // The two endings tell the user whether the folder is unchanged by this export or already
    // holds some of the new files.
    if (result.written.empty()) return text + "\n\nNo file was written.";
    return text + "\n\nThese files were written before the failure:\n" + list();
}

}  // namespace vexlo::reports
