/*
 * Checks the translation of Access-style SQL into the SQL of the SQLite engine. Each pair of
 * statements runs as its own parameterised test, which passes the first text and a fixed day to
 * ToEngineSql and expects the second text exactly, spacing and letter case included.
 */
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

// Day shifts become SQLite date modifiers, sign included: date+3 gives '3 days' and date+-2 gives
// '-2 days'. The table prefix is dropped because SQLite accepts only a bare column name after SET.
// COLLATE NOCASE goes after each sort column and before desc; it is added to id and date as well,
// and does not affect how numbers sort. Statements that need no change must come back untouched.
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
                    "Select * from MealsSetupDB where category = 1 order by meal COLLATE NOCASE "}));

}  // namespace
}  // namespace vexlo
