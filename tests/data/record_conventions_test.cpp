#include <gtest/gtest.h>

#include "TestWorkspace.h"
#include "data/RecordConventions.h"

namespace vexlo {
namespace {

using testing::TestController;
using testing::TestWorkspace;

// Stored attribute of the row at a cursor position, as the character it means.
char StoredAttribute(CQuenbyDB& c, int position) {
    const auto row = c.FetchRow(position);
    const auto column = AttributeColumn(c.TableName());
    // The question mark stands for a missing row, a table without an attribute column, or a value
    // that cannot be read. It equals none of the expected marks.
    if (!row || !column) return '?';
    const auto attribute = ReadAttribute(row->Get(*column));
    return attribute ? static_cast<char>(*attribute) : '?';
}

// One table per storage form: the user table keeps 78/85/32, the measurement
// table keeps one-character text.
struct TableCase {
    const char* table;
    const char* suffix;
    const char* attributeColumn;
    // Chooses which type the test takes out of the stored value; std::get throws if the value has
    // the other form.
    bool storesText;
};

// GoogleTest finds this by argument lookup and prints the table name in failure messages instead
// of raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.table; }

class RecordConventionsTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(RecordConventionsTest, InsertUpdateAndDeleteRules) {
    TestWorkspace ws;
    const TableCase& tc = GetParam();
    TestController c(tc.table, tc.suffix);

    Record row = c.BlankRecord();
    row.Set("UserID", std::int64_t{1});
    row.Set("HandheldUID", std::int64_t{555});  // the desktop always writes 0
    c.BeginNewRecord();
    c.CommitNewRecord();
    ASSERT_TRUE(InsertRecord(c, row));
    auto stored = c.FetchRow(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Int("ID"), 2);
    EXPECT_EQ(stored->Int("HandheldUID"), 0);
    const Value& attr = stored->Get(tc.attributeColumn);
    if (tc.storesText) EXPECT_EQ(std::get<std::string>(attr), "N");
    else EXPECT_EQ(std::get<std::int64_t>(attr), 78);
    EXPECT_TRUE(MayDelete(attr));

    // Updating an 'N' row keeps 'N'; ID and HandheldUID are never rewritten.
    Record edit = c.BlankRecord();
    edit.Set("ID", std::int64_t{40});
    edit.Set("HandheldUID", std::int64_t{9});
    edit.Set("note", std::string("edited"));
    ASSERT_TRUE(UpdateRecord(c, 1, edit));
    EXPECT_EQ(StoredAttribute(c, 1), 'N');
    EXPECT_EQ(c.FetchRow(1)->Int("ID"), 2);
    EXPECT_EQ(c.FetchRow(1)->Int("HandheldUID"), 0);

    // A row the handheld knows (blank) or that was changed before ('U') becomes 'U'.
    for (const char* before : {"' '", "'U'", "32", "85"}) {
        ASSERT_TRUE(c.Execute(std::string("update ") + tc.table + " set " + tc.attributeColumn + " = " + before));
        // The synchronisation's data-changed message shows the row again
        // before the next save (a save of the row as read before is refused).
        ASSERT_TRUE(c.FetchRow(1));
        ASSERT_TRUE(UpdateRecord(c, 1, edit));
        EXPECT_EQ(StoredAttribute(c, 1), 'U') << "from " << before;
        EXPECT_FALSE(MayDelete(c.FetchRow(1)->Get(tc.attributeColumn)));
    }
}

INSTANTIATE_TEST_SUITE_P(StorageForms, RecordConventionsTest,
                         ::testing::Values(TableCase{"IrrMeasDB", " where UserID = 1", "Attribute", true},
                                           TableCase{"SleepDB", " where UserID = 1", "Attribute", true}),
                         [](const ::testing::TestParamInfo<TableCase>& test) { return std::string(test.param.table); });

TEST(RecordConventions, IntegerAttributeColumnsStoreCharacterCodes) {
    TestWorkspace ws;
    TestController c("MealsSetupDB", " where ID > 100000");
    // Emptied so that the new row gets ID 2 and is the only one the query returns.
    c.Execute("Delete * from MealsSetupDB");
    Record row = c.BlankRecord();
    row.Set("meal", std::string("Oats"));
    ASSERT_TRUE(InsertRecord(c, row));
    // Reads through the session because the cursor's filter, ID above 100000, would not select the
    // new row with ID 2.
    const auto stored = c.Session().Query("Select ID, HandheldUID, Attribute from MealsSetupDB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Int("ID"), 2);
    EXPECT_EQ(stored[0].Int("HandheldUID"), 0);
    EXPECT_EQ(std::get<std::int64_t>(stored[0].Get("Attribute")), 78);
}

TEST(RecordConventions, AttributeColumnsByTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"DailyUpperBodyDB", "RecordAttr"}, {"DailyLowerBodyDB", "RecAttribute"}, {"exsetupdb", "ExAttribute"},
        {"WeightsDB", "WtAttributes"},      {"MeasBitmapDB", "Attribute"},        {"UserDB", "Attribute"},
    };
    // The lower-case "exsetupdb" shows that table names are matched without regard to case.
    for (const auto& [table, column] : cases) EXPECT_EQ(AttributeColumn(table), column) << table;
    EXPECT_FALSE(AttributeColumn("tmpUpperBodyDB"));
    EXPECT_FALSE(AttributeColumn("USDADB"));
}

TEST(RecordConventions, ReadsEveryStoredForm) {
    EXPECT_EQ(ReadAttribute(Value{std::int64_t{78}}), SyncAttribute::New);
    EXPECT_EQ(ReadAttribute(Value{std::string("N")}), SyncAttribute::New);
    EXPECT_EQ(ReadAttribute(Value{std::string("78")}), SyncAttribute::New);  // a bulk "= 78" into a text column
    EXPECT_EQ(ReadAttribute(Value{std::string(" ")}), SyncAttribute::Synchronised);
    EXPECT_EQ(ReadAttribute(Value{std::int64_t{85}}), SyncAttribute::Updated);
    // An empty value carries no mark, and without one deletion is refused.
    EXPECT_FALSE(ReadAttribute(Value{}));
    EXPECT_FALSE(MayDelete(Value{}));
}

}  // namespace
}  // namespace vexlo
