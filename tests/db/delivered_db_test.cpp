// Checks the database file delivered with the program: its tables and
// columns as the program binds them, and the catalogues it comes filled with.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>


namespace {

namespace fs = std::filesystem;

const char* const kDeliveredDb = VEXLO_DELIVERED_DB;

// One value of a result row: its text, its numeric value and whether it is NULL.
struct Cell {
  bool null = true;
  std::string text;
  double number = 0.0;
};
using Row = std::vector<Cell>;

class Database {
 public:
  Database(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Runs one statement and returns its rows; records a test failure when the
  // statement does not run.
  std::vector<Row> Query(const std::string& sql) const {
    std::vector<Row> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        Cell cell;
        cell.null = sqlite3_column_type(stmt, c) == SQLITE_NULL;
        if (!cell.null) {
          const unsigned char* text = sqlite3_column_text(stmt, c);
          cell.text = text ? reinterpret_cast<const char*>(text) : "";
          cell.number = sqlite3_column_double(stmt, c);
        }
        row.push_back(cell);
      }
      rows.push_back(row);
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return rows;
  }

  // First column of the first row as a number (0 when there is no row).
  double Number(const std::string& sql) const {
    auto rows = Query(sql);
    return rows.empty() || rows[0].empty() ? 0.0 : rows[0][0].number;
  }

  // Runs a statement that returns no rows; empty string on success, else the
  // engine's message.
  std::string Execute(const std::string& sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message ? message : "error";
    sqlite3_free(message);
    return text;
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

class DeliveredDb : public ::testing::Test {
 protected:
  DeliveredDb() : db_(kDeliveredDb, SQLITE_OPEN_READONLY) {}
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDeliveredDb)) << kDeliveredDb;
    ASSERT_TRUE(db_.ok()) << db_.error();
  }
  Database db_;
};

// Column count and the first and last column of every table, in the order
// the program binds them by position.
struct TableShape {
  const char* table;
  int columns;
  const char* first;
  const char* last;
};

const TableShape kTables[] = {
    {"UserDB", 5, "ID", "Attribute"},
    {"UserMoreInfoDB", 5, "UserID", "Attribute"},
    {"ExSetupDB", 8, "ID", "ExDesktopFlag"},
    {"WeightsDB", 3, "ID", "WtAttributes"},
    {"MealsSetupDB", 17, "ID", "DesktopFlag"},
    {"USDADB", 18, "ID", "isAdded"},
    {"DailyUpperBodyDB", 15, "day", "UserID"},
    {"tmpUpperBodyDB", 15, "day", "UserID"},
    {"DailyLowerBodyDB", 15, "day", "UserID"},
    {"tmpLowerBodyDB", 15, "day", "UserID"},
    {"DailyAerobicsDB", 12, "date", "UserID"},
    {"tmpAerobicsDB", 12, "date", "UserID"},
    {"DailyMealsDB", 44, "day", "UserID"},
    {"MealExtDB", 9, "ID", "Attribute"},
    {"MealPortionsDB", 8, "ID", "Attribute"},
    {"MeasurementDB", 18, "date", "UserID"},
    {"MeasExtDB", 9, "MeasurementID", "Attribute"},
    {"MeasBitmapDB", 12, "ID", "BitsSize"},
    {"IrrMeasDB", 14, "ID", "Attribute"},
    {"SleepDB", 12, "ID", "Attribute"},
    {"DailyCustomDB", 5, "day", "Attribute"},
    {"tips", 3, "tipid", "type"},
};

TEST_F(DeliveredDb, TablesHaveTheirColumnsInBindingOrderWithoutKeys) {
  for (const auto& shape : kTables) {
    SCOPED_TRACE(shape.table);
    // cid, name, type, notnull, dflt_value, pk
    auto columns = db_.Query(std::string("PRAGMA table_info(") + shape.table + ")");
    ASSERT_EQ(static_cast<int>(columns.size()), shape.columns);
    EXPECT_EQ(columns.front()[1].text, shape.first);
    EXPECT_EQ(columns.back()[1].text, shape.last);
    for (const auto& column : columns) {
      EXPECT_EQ(column[5].number, 0) << column[1].text << " is part of a primary key";
    }
  }
}

TEST_F(DeliveredDb, HoldsExactlyTheProgramsTablesAndNoIndexes) {
  std::set<std::string> expected;
  for (const auto& shape : kTables) expected.insert(shape.table);
  std::set<std::string> found;
  for (const auto& row : db_.Query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    found.insert(row[0].text);
  }
  EXPECT_EQ(found, expected);
  // Primary keys and UNIQUE constraints would show up here as automatic
  // indexes; any index changes the order in which queries return rows.
  EXPECT_EQ(db_.Number("SELECT count(*) FROM sqlite_master WHERE type = 'index'"), 0);
}

// Columns whose stored form the conduit and the data layer depend on.
TEST_F(DeliveredDb, ColumnsKeepTheirStoredForm) {
  struct Case {
    const char* table;
    const char* column;
    const char* type;
  };
  const Case cases[] = {
      {"UserDB", "Attribute", "INTEGER"},      {"ExSetupDB", "ExAttribute", "INTEGER"},
      {"WeightsDB", "WtAttributes", "INTEGER"}, {"DailyUpperBodyDB", "RecordAttr", "INTEGER"},
      {"DailyLowerBodyDB", "RecAttribute", "INTEGER"},
      {"MeasurementDB", "Attribute", "TEXT"},  {"MeasExtDB", "Attribute", "TEXT"},
      {"MeasBitmapDB", "Attribute", "TEXT"},   {"IrrMeasDB", "Attribute", "TEXT"},
      {"SleepDB", "Attribute", "TEXT"},        {"MeasBitmapDB", "Bits", "BLOB"},
      {"USDADB", "category", "TEXT"},          {"MealsSetupDB", "category", "INTEGER"},
      {"WeightsDB", "Weights", "REAL"},        {"DailyMealsDB", "MealTime6", "TEXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    auto rows = db_.Query(std::string("SELECT type FROM pragma_table_info('") + c.table +
                          "') WHERE name = '" + c.column + "'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, c.type);
  }
}

// A private copy of the delivered file that a test may change.
class WritableCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDeliveredDb)) << kDeliveredDb;
    char pattern[] = "/tmp/vexlo-db-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ / "KorvaneDB.mdb";
    fs::copy_file(kDeliveredDb, path_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
  fs::path path_;
};

TEST_F(WritableCopy, RowsCanBeInsertedNamingOnlyTheColumnsTheDesktopUses) {
  struct Case {
    const char* table;
    const char* insert;
    int column;  // position (0-based) read back with select *
    const char* value;
  };
  const Case cases[] = {
      {"DailyCustomDB", "INSERT INTO DailyCustomDB (day, dayType, UserID) VALUES (4, 1, 3)", 2,
       "3"},
      {"MeasExtDB",
       "INSERT INTO MeasExtDB (MeasurementID, Height, Abdominals, Forearm, Wrist, HandheldUID, "
       "Attribute) VALUES (2, 70, 34.5, 11.25, 7, 0, 'N')",
       8, "N"},
      {"SleepDB",
       "INSERT INTO SleepDB (ID, UserID, date, SleepTime, WakeupTime, Hours, Quality, note, "
       "HandheldUID, Attribute) VALUES (2, 1, '2024-03-01', '23:00:00', '06:00:00', 7.0, 0, "
       "'slept well', 0, 'N')",
       9, "slept well"},
  };
  Database db(path_.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(db.ok()) << db.error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(db.Execute(c.insert), "");
    auto rows = db.Query(std::string("SELECT * FROM ") + c.table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][c.column].text, c.value);
  }
}

TEST_F(DeliveredDb, EveryMuscleAndAerobicsHasExercises) {
  struct Case {
    int group;
    int muscle;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, "Chest"},      {0, 1, "Shoulders"},  {0, 2, "Back"},   {0, 3, "Triceps"},
      {0, 4, "Biceps"},     {1, 0, "Quadriceps"}, {1, 1, "Hamstrings"}, {1, 2, "Calves"},
      {1, 3, "Abdominals"}, {2, 0, "Aerobics"},
  };
  double listed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream where;
    where << " FROM ExSetupDB WHERE ExGroup = " << c.group << " AND ExMuscle = " << c.muscle;
    double count = db_.Number("SELECT count(*)" + where.str());
    EXPECT_GE(count, 4);
    listed += count;
    // The workout logs read exercise names into 50-character buffers.
    EXPECT_EQ(db_.Number("SELECT count(*)" + where.str() +
                         " AND (length(trim(ExName)) = 0 OR length(ExName) > 50"
                         " OR length(ExHelp) > 4096)"),
              0);
  }
  EXPECT_EQ(db_.Number("SELECT count(*) FROM ExSetupDB"), listed)
      << "exercises outside the groups and muscles the pages offer";
}

TEST_F(DeliveredDb, CatalogueIdentifiersAreDistinct) {
  struct Case {
    const char* table;
    const char* id;
  };
  const Case cases[] = {
      {"ExSetupDB", "ID"}, {"WeightsDB", "ID"}, {"USDADB", "ID"}, {"tips", "tipid"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    std::string from = std::string(" FROM ") + c.table;
    double rows = db_.Number("SELECT count(*)" + from);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(db_.Number(std::string("SELECT count(DISTINCT ") + c.id + ")" + from), rows);
  }
}

TEST_F(DeliveredDb, DefaultWeightIdentifierIsTheLightestWeight) {
  // The workout logs fill every set they cannot read with weight id 1.
  auto rows = db_.Query("SELECT Weights FROM WeightsDB WHERE ID = 1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].number, db_.Number("SELECT min(Weights) FROM WeightsDB"));
  EXPECT_EQ(db_.Number("SELECT count(DISTINCT Weights) FROM WeightsDB"),
            db_.Number("SELECT count(*) FROM WeightsDB"));
  EXPECT_EQ(db_.Number("SELECT count(*) FROM WeightsDB WHERE Weights < 0"), 0);
}

TEST_F(DeliveredDb, TipsAreNumberedFromOneWithoutGapsAndOfBothKinds) {
  double count = db_.Number("SELECT count(*) FROM tips");
  ASSERT_GE(count, 2);
  EXPECT_EQ(db_.Number("SELECT min(tipid) FROM tips"), 1);
  EXPECT_EQ(db_.Number("SELECT max(tipid) FROM tips"), count);
  EXPECT_GT(db_.Number("SELECT count(*) FROM tips WHERE type = 99"), 0);
  EXPECT_GT(db_.Number("SELECT count(*) FROM tips WHERE type <> 99"), 0);
  EXPECT_EQ(db_.Number("SELECT count(*) FROM tips WHERE length(trim(tiptext)) = 0 "
                       "OR length(tiptext) > 255"),
            0);
}

TEST_F(DeliveredDb, EveryFoodIsInAGroupOfTheMealPageAndNotYetAdded) {
  const std::set<std::string> groups = {"0100", "0200", "0400", "0500", "0600", "0700",
                                        "0800", "0900", "1000", "1100", "1200", "1300",
                                        "1400", "1500", "1600", "1700", "1800", "1900",
                                        "2000", "2100", "2200", "2500"};
  auto rows = db_.Query("SELECT ID, MEAL, category, isAdded FROM USDADB");
  EXPECT_GE(rows.size(), 300u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[1].text);
    EXPECT_TRUE(groups.count(row[2].text)) << "food group '" << row[2].text << "'";
    EXPECT_FALSE(row[3].null);
    EXPECT_EQ(row[3].number, 0);
    EXPECT_FALSE(row[1].text.empty());
    EXPECT_LE(row[1].text.size(), 99u);
  }
}

TEST_F(DeliveredDb, FoodEnergyAgreesWithProteinFatAndCarbohydrate) {
  // 4/9/4 kcal per gram; generous, as fibre and organic acids carry energy
  // too, but energy left in kJ or grams in the wrong column fall far outside.
  auto rows = db_.Query("SELECT MEAL, calories, protein, total_fat, total_carbs FROM USDADB");
  ASSERT_FALSE(rows.empty());
  double energy_sum = 0;
  double atwater_sum = 0;
  std::vector<std::string> outliers;
  for (const auto& row : rows) {
    double kcal = row[1].number;
    double atwater = 4 * row[2].number + 9 * row[3].number + 4 * row[4].number;
    energy_sum += kcal;
    atwater_sum += atwater;
    if (row[1].null || std::fabs(kcal - atwater) > 0.25 * std::max(kcal, atwater) + 40) {
      outliers.push_back(row[0].text + " (" + std::to_string(kcal) + " kcal, 4/9/4 gives " +
                         std::to_string(atwater) + ")");
    }
  }
  std::ostringstream listing;
  for (const auto& food : outliers) listing << "\n  " << food;
  EXPECT_TRUE(outliers.empty()) << outliers.size() << " foods:" << listing.str();
  // Over the whole list the two agree closely.
  EXPECT_NEAR(energy_sum / atwater_sum, 1.0, 0.1);
}

TEST_F(DeliveredDb, FoodNutrientsAreInTheUnitsOfTheirColumns) {
  // Per 100 g: the grams of every nutrient, milligram columns included, add
  // up to at most 100 g.
  EXPECT_EQ(db_.Number("SELECT count(*) FROM USDADB WHERE protein + total_fat + total_carbs"
                       " + dietary_fiber + (cholesterol + potassium + sodium) / 1000.0 > 100.5"),
            0);
  // Almost every food holds tens to hundreds of milligrams of potassium;
  // values stored in grams would all be below 5.
  double foods = db_.Number("SELECT count(*) FROM USDADB");
  EXPECT_GE(db_.Number("SELECT count(*) FROM USDADB WHERE potassium >= 50"), 0.9 * foods);
  EXPECT_EQ(db_.Number("SELECT count(*) FROM USDADB WHERE calories < 0 OR protein < 0"
                       " OR total_fat < 0 OR saturated_fat < 0 OR sugar < 0 OR cholesterol < 0"
                       " OR dietary_fiber < 0 OR potassium < 0 OR sodium < 0 OR total_carbs < 0"),
            0);
}

}  // namespace
