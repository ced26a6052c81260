#include <gtest/gtest.h>

#include "data/SqlDialect.h"

namespace vexlo {
namespace {

struct DialectCase {
    const char* access;
    const char* engine;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside DialectCase. It
// makes a failing case show its statement.
void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.access; }

class DialectTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(DialectTest, TranslatesToEngineSql) {
    // A fixed day makes date() predictable: it must become the literal '2026-03-29'.
    const Date today{2026, 3, 29};
    EXPECT_EQ(ToEngineSql(GetParam().access, today), GetParam().engine);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, DialectTest,
    ::testing::Values(
        DialectCase{"Delete * from DailyMealsDB where UserID = 3", "DELETE FROM DailyMealsDB where UserID = 3"},
        DialectCase{"DELETE * FROM MeasExtDB WHERE ID >= 2 and ID <= 8",
                    "DELETE FROM MeasExtDB WHERE ID >= 2 and ID <= 8"},
        DialectCase{"delete  *  from tmpAerobicsDB", "DELETE FROM tmpAerobicsDB"},
        DialectCase{"select count(*) from DailyMealsDB where date=date() and category=0 ",
                    "select count(*) from DailyMealsDB where date='2026-03-29' and category=0 "},
        DialectCase{" where category = 0 and UserID = 2 and date <= date() order by date desc",
                    " where category = 0 and UserID = 2 and date <= '2026-03-29' order by date COLLATE NOCASE desc"},
        DialectCase{"update DailyAerobicsDB set DailyAerobicsDB.date = DailyAerobicsDB.date+3 where day > 5 and "
                    "UserID = 1 and category = 0",
                    "update DailyAerobicsDB set date = date(date, '3 days') where day > 5 and UserID = 1 and "
                    "category = 0"},
        DialectCase{"update DailyUpperBodyDB set DailyUpperBodyDB.date = DailyUpperBodyDB.date+-2 where day > 5",
                    "update DailyUpperBodyDB set date = date(date, '-2 days') where day > 5"},
        // Text in quotes is data and is never rewritten.
        DialectCase{"select * from tips where tiptext = 'Delete * from date() + 1'",
                    "select * from tips where tiptext = 'Delete * from date() + 1'"},
        DialectCase{"Select ID, MEAL from USDADB where isAdded = FALSE and category = '0100'",
                    "Select ID, MEAL from USDADB where isAdded = FALSE and category = '0100'"},
        // Names that merely contain "date" are left alone.
        DialectCase{"Select BirthDate, updated from UserMoreInfoDB", "Select BirthDate, updated from UserMoreInfoDB"},
        // Text is ordered without regard to case.
        DialectCase{"Select * from ExSetupDB where ExGroup=0 ORDER BY ExMuscle,ExName",
                    "Select * from ExSetupDB where ExGroup=0 ORDER BY ExMuscle COLLATE NOCASE,ExName COLLATE NOCASE"},
        DialectCase{"Select ID, MEAL from USDADB where category = ? order by id desc",
                    "Select ID, MEAL from USDADB where category = ? order by id COLLATE NOCASE desc"},
        DialectCase{"Select * from MealsSetupDB where category = 1 order by meal ",
                    "Select * from MealsSetupDB where category = 1 order by meal COLLATE NOCASE "},
        DialectCase{"Select rowid from DailyMealsDB where UserID = 2", "Select rowid from DailyMealsDB where UserID = 2"},
        DialectCase{"Select * from [UserDB] where [ID] IS ?", "Select * from \"UserDB\" where \"ID\" IS ?"}));

// The same statements for the database server. Dates stay text
// 'YYYY-MM-DD' (as on SQLite), read as dates for arithmetic; text columns are
// ordered by their lower case in byte order, other columns as they are; a
// query of one table's rows keeps the stored order (the hidden row identity),
// also between equals of an ORDER BY.
class ServerDialectTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(ServerDialectTest, TranslatesToServerSql) {
    const Date today{2026, 3, 29};
    EXPECT_EQ(ToEngineSql(EngineKind::Postgres, GetParam().access, today), GetParam().engine);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ServerDialectTest,
    ::testing::Values(
        DialectCase{"Delete * from DailyMealsDB where UserID = 3", "DELETE FROM DailyMealsDB where UserID = 3"},
        DialectCase{"delete  *  from tmpAerobicsDB", "DELETE FROM tmpAerobicsDB"},
        DialectCase{"select count(*) from DailyMealsDB where date=date() and category=0 ",
                    "select count(*) from DailyMealsDB where date='2026-03-29' and category=0 "},
        DialectCase{"Select * from DailyMealsDB where category = 0 and UserID = 2 and date <= date() order by date desc",
                    "Select * from DailyMealsDB where category = 0 and UserID = 2 and date <= '2026-03-29' order by "
                    "lower(date) COLLATE \"C\" desc, vexlo_row"},
        DialectCase{"update DailyAerobicsDB set DailyAerobicsDB.date = DailyAerobicsDB.date+3 where day > 5 and "
                    "UserID = 1 and category = 0",
                    "update DailyAerobicsDB set date = to_char(CAST(NULLIF(date, '') AS date) + 3, 'YYYY-MM-DD') "
                    "where day > 5 and UserID = 1 and category = 0"},
        DialectCase{"update DailyUpperBodyDB set DailyUpperBodyDB.date = DailyUpperBodyDB.date+-2 where day > 5",
                    "update DailyUpperBodyDB set date = to_char(CAST(NULLIF(date, '') AS date) + -2, 'YYYY-MM-DD') "
                    "where day > 5"},
        // Text in quotes is data and is never rewritten; the date literal is not read again either.
        DialectCase{"select tiptext from tips where tiptext = 'Delete * from date() + 1 order by rowid'",
                    "select tiptext from tips where tiptext = 'Delete * from date() + 1 order by rowid' ORDER BY "
                    "vexlo_row"},
        DialectCase{"Select ID, MEAL from USDADB where isAdded = FALSE and category = '0100'",
                    "Select ID, MEAL from USDADB where isAdded = 0 and category = '0100' ORDER BY vexlo_row"},
        // Text and numbers: ExMuscle is a number, ExName text; weights is a
        // number in WeightsDB and text elsewhere; category is text in USDADB only.
        DialectCase{"Select * from ExSetupDB where ExGroup=0 ORDER BY ExMuscle,ExName",
                    "Select * from ExSetupDB where ExGroup=0 ORDER BY ExMuscle,lower(ExName) COLLATE \"C\", vexlo_row"},
        DialectCase{"Select * from WeightsDB order by weights", "Select * from WeightsDB order by weights, vexlo_row"},
        DialectCase{"Select ID, MEAL from USDADB where category = ? order by category desc, id ",
                    "Select ID, MEAL from USDADB where category = ? order by lower(category) COLLATE \"C\" desc, id, "
                    "vexlo_row "},
        // The cursor's row identity, and SQLite's comparison that matches NULL.
        DialectCase{"Select rowid from DailyMealsDB where UserID = 2",
                    "Select vexlo_row AS rowid from DailyMealsDB where UserID = 2 ORDER BY vexlo_row"},
        DialectCase{"Select rowid, * from DailyAerobicsDB where day = ? and category = ? and UserID = ?",
                    "Select vexlo_row AS rowid, * from DailyAerobicsDB where day = ? and category = ? and UserID = ? "
                    "ORDER BY vexlo_row"},
        DialectCase{"Delete * from DailyAerobicsDB where rowid = ?", "DELETE FROM DailyAerobicsDB where vexlo_row = ?"},
        DialectCase{"UPDATE UserDB SET \"username\" = ? WHERE rowid = ? AND \"id\" IS ? AND \"UserID\" IS NOT ?",
                    "UPDATE UserDB SET \"username\" = ? WHERE vexlo_row = ? AND \"id\" IS NOT DISTINCT FROM ? AND "
                    "\"UserID\" IS DISTINCT FROM ?"},
        DialectCase{"Select * from [UserDB] where [ID] = 1", "Select * from \"userdb\" where \"id\" = 1"},
        // A table of the program's own beyond the delivered ones has no row identity.
        DialectCase{"select Bytes from PhotoFileDB where Name = ?", "select Bytes from PhotoFileDB where Name = ?"},
        DialectCase{"select Name from PhotoFileDB order by Name", "select Name from PhotoFileDB order by Name"},
        // No stored order where there are no rows of one table to keep in order.
        DialectCase{"select max(day) from DailyMealsDB where UserID = 2",
                    "select max(day) from DailyMealsDB where UserID = 2"},
        DialectCase{"Select count(*) from UserDB", "Select count(*) from UserDB"},
        // The cursor counts with its select's suffix: the order of one row is dropped.
        DialectCase{"Select count(*) from MeasurementDB where UserID = 0 order by ID",
                    "Select count(*) from MeasurementDB where UserID = 0"},
        DialectCase{"select distinct UserID from SleepDB", "select distinct UserID from SleepDB"},
        DialectCase{"select group_concat(UserID) from UserMoreInfoDB", "select group_concat(UserID) from UserMoreInfoDB"},
        // A subquery in FROM gets a name; one that has a name keeps it. (The
        // rules above apply to the statement itself, not to its subqueries.)
        DialectCase{"select group_concat(ID) from (select ID from MealExtDB order by ID)",
                    "select group_concat(ID) from (select ID from MealExtDB order by ID) AS vexlo_subquery1"},
        DialectCase{"select count(*) from (select ID from MealExtDB) e where e.ID > 2",
                    "select count(*) from (select ID from MealExtDB) e where e.ID > 2"},
        // Groups come in the order of their keys, as SQLite gives them.
        DialectCase{"select UserID, count(*) from MeasurementDB group by UserID",
                    "select UserID, count(*) from MeasurementDB group by UserID ORDER BY UserID"},
        DialectCase{"select UserID, day, count(*) from DailyMealsDB group by UserID, day having count(*) > 1 limit 3",
                    "select UserID, day, count(*) from DailyMealsDB group by UserID, day having count(*) > 1 ORDER BY "
                    "UserID, day limit 3"},
        DialectCase{"select UserID, count(*) from SleepDB group by UserID order by UserID desc",
                    "select UserID, count(*) from SleepDB group by UserID order by UserID desc"},
        DialectCase{"select a.ID from MeasurementDB a, MeasExtDB b where a.ID = b.MeasurementID",
                    "select a.ID from MeasurementDB a, MeasExtDB b where a.ID = b.MeasurementID"},
        // A subquery's words are not the statement's own.
        DialectCase{"Select * from DailyMealsDB where UserID = 1 and day = (select max(day) from DailyMealsDB where "
                    "UserID = 1)",
                    "Select * from DailyMealsDB where UserID = 1 and day = (select max(day) from DailyMealsDB where "
                    "UserID = 1) ORDER BY vexlo_row"},
        DialectCase{"select count(*) from ExSetupDB where ExName like 'push-ups'",
                    "select count(*) from ExSetupDB where ExName ILIKE 'push-ups'"},
        DialectCase{"Select ID from UserDB where ID > 1 limit 1", "Select ID from UserDB where ID > 1 ORDER BY vexlo_row limit 1"}));

// Translations are kept per engine and day: the same text asked again on
// another day, or for the other engine, is translated for it.
TEST(DialectCache, AStatementAskedAgainIsTranslatedForItsDayAndEngine) {
    const std::string sql = "select * from DailyMealsDB where date = date() order by UserName";
    const Date monday{2026, 3, 30}, tuesday{2026, 3, 31};
    const std::string first = ToEngineSql(sql, monday);
    EXPECT_NE(first.find("'2026-03-30'"), std::string::npos) << first;
    EXPECT_EQ(ToEngineSql(sql, monday), first);
    EXPECT_NE(ToEngineSql(sql, tuesday).find("'2026-03-31'"), std::string::npos);
    EXPECT_NE(ToEngineSql(sql, monday).find("'2026-03-30'"), std::string::npos);
    EXPECT_NE(ToEngineSql(EngineKind::Postgres, sql, monday), first);
    EXPECT_EQ(ToEngineSql(EngineKind::Sqlite, sql, monday), first);
}

TEST(SchemaColumns, KnowsTheTextColumnsOfEveryTable) {
    EXPECT_TRUE(IsTextColumn("ExSetupDB", "exname"));
    EXPECT_FALSE(IsTextColumn("ExSetupDB", "ExMuscle"));
    EXPECT_FALSE(IsTextColumn("WeightsDB", "Weights"));
    EXPECT_TRUE(IsTextColumn("USDADB", "category"));
    EXPECT_FALSE(IsTextColumn("MealsSetupDB", "category"));
    EXPECT_TRUE(IsTextColumn("tips", "tiptext"));
    // Without a table: only a name that is text wherever it is found.
    EXPECT_TRUE(IsTextColumn("", "UserName"));
    EXPECT_FALSE(IsTextColumn("", "category"));
    EXPECT_FALSE(IsTextColumn("", "NoSuchColumn"));
}

}  // namespace
}  // namespace vexlo
