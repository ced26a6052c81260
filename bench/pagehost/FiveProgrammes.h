/*
 * Fills the benchmark database with the same synthetic load on each run, since the values come
 * from constants and loop counters rather than from a clock or random source. The three functions
 * share no objects; each opens its own session, and they meet only in the database. The photo step
 * queries the measurement rows for their ids, so it has to follow the histories, while the
 * histories use nothing the programme step wrote except the same user numbers 1 to 5. Both fillers
 * produce the same ids when called again, so they expect a freshly prepared database.
 */
#pragma once
// Five users' full programmes for the page benchmarks: every workout day of
// the programme planned and performed in the three workout logs, and every
// day of the meal log with six meals and six supplements of three items;
// and their measurement histories.
#include <filesystem>
#include <string>
#include <vector>

#include "codecs.h"
#include "data/DbSession.h"
#include "data/ProgrammeCalendar.h"
#include "pagehost/PageHelpers.h"

namespace {

// Five users, each with the plan and actual of every workout day of the
// programme in the three workout logs and the meal log.
inline void FillFiveProgrammes() {
    vexlo::DbSession db;
    // Each of these four lists has 30 entries, in groups of six; the last group of the rest list
    // ends in 0,0 instead of 0,2. Upper-body rows, which name five ids, and lower-body rows, which
    // name four, share the same lists.
    const char* reps = "12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12";
    const char* ones = "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";
    const char* rest = "1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,0";
    const char* intensity = "5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10";
    db.InTransaction([&] {
        for (int user = 1; user <= 5; ++user) {
            // User 1 gets log rows below but no UserDB row here, so that row has to come from the
            // setup; the CSV benchmark inserts it before calling this.
            if (user > 1)
                db.Execute("INSERT INTO UserDB VALUES (?, ?, '', 0, 78)",
                           {std::int64_t{user}, "User " + std::to_string(user)});
            for (int day = 1; day <= vexlo::calendar::kProgrammeDays; ++day) {
                const int type = vexlo::calendar::DefaultDayType(day);
                // Day 1 falls on 2026-03-01, hence day - 1: day 8 becomes 2026-03-08. The meal log
                // and the histories use the same formula, so a day number means the same date in
                // all of them.
                const std::string date = vexlo::AddDays(vexlo::Date{2026, 3, 1}, day - 1).ToIso();
                // Two rows per workout day, one for each category; a free day matches neither
                // branch and gets none.
                for (std::int64_t category = 0; category <= 1; ++category) {
                    if (type == vexlo::calendar::kAerobics) {
                        db.Execute("INSERT INTO DailyAerobicsDB VALUES (?, ?, '06:00:00', '06:20:00', 20, 100, "
                                   "'5,5,6,7,8,9,6,7,8,9,6,7,8,9,6,7,8,9,10,5,', 'note', ?, 0, 78, ?)",
                                   {date, std::int64_t{day}, category, std::int64_t{user}});
                    } else if (type != vexlo::calendar::kFreeDay) {
                        const bool upper = type == vexlo::calendar::kUpperBody;
                        // Values are bound by position: day comes before date here, but date
                        // before day in the aerobics insert above.
                        db.Execute(std::string("INSERT INTO ") + (upper ? "DailyUpperBodyDB" : "DailyLowerBodyDB") +
                                       " VALUES (?, ?, '06:00:00', '06:46:00', ?, ?, ?, ?, ?, ?, ?, 'note', 0, 78, ?)",
                                   {std::int64_t{day}, date, std::string(upper ? "2,22,28,40,46" : "54,72,78,94"),
                                    std::string(upper ? "2,22,28,40,46" : "54,72,78,94"), std::string(reps),
                                    std::string(ones), std::string(rest), std::string(intensity), category,
                                    std::int64_t{user}});
                    }
                }
            }
        }
        // The meal log: every day's plan and actual, six meals and six
        // supplements of three catalogue items each, with their portions.
        for (int i = 1; i <= 30; ++i)
            db.Execute("INSERT INTO MealsSetupDB (ID, meal, calories, total_fat, total_carbs, protein, category, "
                       "HandheldUID, Attribute, DesktopFlag) VALUES (?, ?, 100, 2.5, 20, 10, ?, 0, 78, 1)",
                       {std::int64_t{2 * i}, "Item " + std::to_string(i), std::int64_t{i > 20 ? 1 : 0}});
        std::string columns = "day, date, Water";
        std::string markers = "?, ?, 8";
        // Names and values grow in the same step, which keeps the twelve Ref/Time pairs aligned.
        // Only n = 1 needs the leading zero: it gives 09:00:00, n = 2 gives 11:00:00 and n = 6
        // gives 19:00:00.
        for (const char* kind : {"Meal", "Supp"})
            for (int n = 1; n <= 6; ++n) {
                columns += std::string(", ") + kind + "Ref" + std::to_string(n) + ", " + kind + "Time" +
                           std::to_string(n);
                markers += ", -1, '" + std::string(n < 2 ? "0" : "") + std::to_string(7 + 2 * n) + ":00:00'";
            }
        const std::string insertDay = "INSERT INTO DailyMealsDB (" + columns +
                                      ", category, Note, HandheldUID, Attribute, UserID) VALUES (" + markers +
                                      ", ?, 'note', 0, 78, ?)";
        for (int user = 1; user <= 5; ++user)
            for (int day = 1; day <= vexlo::calendar::kProgrammeDays; ++day)
                for (std::int64_t category = 0; category <= 1; ++category) {
                    const std::string date = vexlo::AddDays(vexlo::Date{2026, 3, 1}, day - 1).ToIso();
                    db.Execute(insertDay, {std::int64_t{day}, date, category, std::int64_t{user}});
                    for (int kind = 0; kind < 2; ++kind) {
                        // The row id comes first, then the six item lists, filling the seven
                        // placeholders of the insert below.
                        std::vector<vexlo::Value> lists{
                            std::int64_t{vexlo::MealExtId(user, day, static_cast<int>(category), kind)}};
                        for (int n = 0; n < 6; ++n) {
                            // Keeps each item inside the catalogue inserted above: meals use bases
                            // 1 to 18 and supplements 21 to 28, so even base + 1 stays in its own
                            // category. Catalogue ids are twice the item number: on day 1 with n =
                            // 0, a meal has base 2 and the list "4,6,4,", a supplement base 22 and
                            // "44,46,44,".
                            const int base = kind == 0 ? 1 + (day + n) % 18 : 21 + (day + n) % 8;
                            lists.emplace_back(std::to_string(2 * base) + "," + std::to_string(2 * base + 2) + "," +
                                               std::to_string(2 * base) + ",");
                        }
                        db.Execute("INSERT INTO MealExtDB VALUES (?, ?, ?, ?, ?, ?, ?, 0, 78)", lists);
                    }
                    db.Execute("INSERT INTO MealPortionsDB VALUES (?, 3, 4, 5, 0, 0, 0, 78)",
                               {std::int64_t{vexlo::MealPortionId(user, day, static_cast<int>(category))}});
                }
        return true;
    });
}

// Five users' measurement histories over the programme: a physical
// measurement every week, a vital reading and a night of sleep every day.
inline void FillFiveMeasurementHistories() {
    vexlo::DbSession db;
    db.InTransaction([&] {
        // Runs on across users without a reset, so no two days share an id. It advances on days
        // without a physical measurement too: user 1 has measurement ids 2, 16, 30 and so on.
        std::int64_t id = 2;
        for (std::int64_t user = 1; user <= 5; ++user) {
            for (int day = 1; day <= vexlo::calendar::kProgrammeDays; ++day, id += 2) {
                const std::string date = vexlo::AddDays(vexlo::Date{2026, 3, 1}, day - 1).ToIso();
                const double drift = day * 0.05;
                // True on days 1, 8, 15 and so on. On day 8 the drift is 0.4, giving a left thigh
                // of 21.6, a chest of 40.4 and a weight of 178.4.
                if (day % 7 == 1) {
                    db.Execute("INSERT INTO MeasurementDB (date, l_thigh, r_thigh, l_arms, r_arms, l_calf, r_calf, chest, "
                               "waist, neck, hips, weight, fat, note, HandheldUID, Attribute, ID, UserID) VALUES "
                               "(?, ?, ?, 14, 14.2, 15, 15.1, ?, ?, 15, 38, ?, ?, 'note', 0, 'N', ?, ?)",
                               {date, 22 - drift, 22.3 - drift, 40 + drift, 34 - drift, 180 - drift * 4, 20 - drift,
                                id, user});
                    // Carries the id of the measurement just inserted, which ties the two rows
                    // together.
                    db.Execute("INSERT INTO MeasExtDB (MeasurementID, Height, Abdominals, Forearm, Wrist, HandheldUID, "
                               "Attribute) VALUES (?, 70, 34, 11, 7, 0, 'N')",
                               {id});
                }
                db.Execute("INSERT INTO IrrMeasDB VALUES (?, ?, ?, ?, 80, 62, 95, 190, 0, 0, 0, 'n', 0, 'N')",
                           {id, user, date, 125 - drift});
                db.Execute("INSERT INTO SleepDB VALUES (?, ?, ?, '22:45:00', '06:15:00', 7.5, ?, 0, 0, 'slept well', 0, 'N')",
                           {id, user, date, std::int64_t{day % 4}});
            }
        }
        return true;
    });
}

// Twelve-megapixel photos, as a phone takes them, for every physical
// measurement of one user.
inline void WriteMeasurementPhotos(const std::filesystem::path& images, int photoUser) {
    vexlo::DbSession db;
    // Created once per process and saved again under each name, so the files differ in name only.
    static const auto photo = imagekit::Image::create(4000, 3000, 24);
    // The file name is the measurement id followed by a 0: id 16 gives 160.jpg. Without
    // measurement rows for the user, nothing is written.
    for (const auto& row : db.Query("SELECT ID FROM MeasurementDB WHERE UserID = ?", {std::int64_t{photoUser}}))
        (void)imagekit::save_jpeg(*photo, images / (row.Text("ID") + "0.jpg"));
}

}  // namespace
