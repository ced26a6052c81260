// Two desks saving one record: two controllers, each with its own connection
// to the same database file, as two programs (or the program and the
// handheld conduit) would be.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestWorkspace.h"
#include "data/RecordConventions.h"

namespace vexlo {
namespace {

using testing::TestController;
using testing::TestWorkspace;

constexpr const char* kReadings = " where UserID = 1";

void AddReading(CQuenbyDB& c) {
    ASSERT_TRUE(c.Execute("INSERT INTO IrrMeasDB (ID, UserID, date, SysBP, HR, note, HandheldUID, Attribute) "
                          "VALUES (2, 1, '2024-05-01', 120.5, 62, 'first', 0, 'N')"));
}

Record Edit(CQuenbyDB& c, const char* column, Value v) {
    Record row = c.BlankRecord();
    row.Set(column, std::move(v));
    return row;
}

Value Stored(CQuenbyDB& c, const char* column) {
    return c.Session().QueryValue(std::string("select ") + column + " from IrrMeasDB where ID = 2").value_or(Value{});
}

TEST(RowVersion, TheSecondSaveOfARecordReadBeforeTheFirstIsRefused) {
    TestWorkspace ws;
    TestController first("IrrMeasDB", kReadings);
    AddReading(first);
    first.Open("IrrMeasDB", kReadings);
    TestController second("IrrMeasDB", kReadings);
    ASSERT_TRUE(first.FetchRow(1));
    ASSERT_TRUE(second.FetchRow(1));

    ASSERT_TRUE(first.UpdateRow(1, Edit(first, "HR", 70.0)));
    EXPECT_FALSE(first.RowChangedSinceShown());

    // The second desk read the row before the first saved: nothing of its
    // save is written, and it is told why.
    EXPECT_FALSE(second.UpdateRow(1, Edit(second, "note", std::string("second"))));
    EXPECT_TRUE(second.RowChangedSinceShown());
    EXPECT_EQ(AsDouble(Stored(second, "HR")), 70.0);
    EXPECT_EQ(AsText(Stored(second, "note")), "first");
    EXPECT_EQ(second.SaveFailureText("The reading"),
              std::string("The reading could not be saved: ") + kChangedSinceShown + ".\n" + kEditsKept);

    // The refusal left the connection usable; shown again, the row saves.
    ASSERT_TRUE(second.FetchRow(1));
    EXPECT_TRUE(second.UpdateRow(1, Edit(second, "note", std::string("second"))));
    EXPECT_EQ(AsText(Stored(first, "note")), "second");
    EXPECT_EQ(AsDouble(Stored(first, "HR")), 70.0);

    // A record deleted by the other desk is refused the same way.
    ASSERT_TRUE(first.FetchRow(1));
    ASSERT_TRUE(second.Execute("Delete * from IrrMeasDB"));
    EXPECT_FALSE(first.UpdateRow(1, Edit(first, "HR", 71.0)));
    EXPECT_TRUE(first.RowChangedSinceShown());
}

TEST(RowVersion, SavesOfARowNobodyElseChangedGoOnSucceeding) {
    TestWorkspace ws;
    TestController c("IrrMeasDB", kReadings);
    AddReading(c);
    c.Open("IrrMeasDB", kReadings);
    ASSERT_TRUE(c.FetchRow(1));
    // Save, edit, save again without reading: each save's row is the next one's.
    for (double hr : {63.25, 64.5, 0.1}) {
        Record row = Edit(c, "HR", hr);
        ASSERT_TRUE(UpdateRecord(c, 1, row)) << hr;
        EXPECT_EQ(AsDouble(Stored(c, "HR")), hr);
    }
    // A save's own reads of the stored row do not move what it compares against.
    TestController other("IrrMeasDB", kReadings);
    ASSERT_TRUE(other.FetchRow(1));
    ASSERT_TRUE(other.UpdateRow(1, Edit(other, "SysBP", 130.0)));
    ASSERT_TRUE(c.PeekRow(1));
    EXPECT_FALSE(c.UpdateRow(1, Edit(c, "HR", 1.0)));
    EXPECT_EQ(AsDouble(Stored(c, "HR")), 0.1);
}

// A synchronisation that only marks a record (its attribute and handheld id)
// changed nothing the page shows: the save goes through and marks it 'U', as
// the record rules say. A change of a value is still refused.
TEST(RowVersion, ASynchronisationsMarksAloneAreNoChangeOfTheRecord) {
    TestWorkspace ws;
    TestController c("IrrMeasDB", kReadings);
    AddReading(c);
    c.Open("IrrMeasDB", kReadings);
    ASSERT_TRUE(c.FetchRow(1));
    TestController conduit("IrrMeasDB", kReadings);
    ASSERT_TRUE(conduit.Execute("UPDATE IrrMeasDB SET Attribute = ' ', HandheldUID = 9"));
    Record edit = Edit(c, "HR", 70.0);
    ASSERT_TRUE(UpdateRecord(c, 1, edit));
    EXPECT_EQ(AsDouble(Stored(c, "HR")), 70.0);
    EXPECT_EQ(AsInt(Stored(c, "HandheldUID")), 9);
    EXPECT_EQ(ReadAttribute(Stored(c, "Attribute")), SyncAttribute::Updated);

    ASSERT_TRUE(conduit.Execute("UPDATE IrrMeasDB SET HR = 80"));
    EXPECT_FALSE(c.UpdateRow(1, Edit(c, "HR", 71.0)));
    EXPECT_EQ(AsDouble(Stored(c, "HR")), 80.0);
}

TEST(RowVersion, ARolledBackSaveLeavesTheRowAsShown) {
    TestWorkspace ws;
    TestController c("IrrMeasDB", kReadings);
    AddReading(c);
    c.Open("IrrMeasDB", kReadings);
    ASSERT_TRUE(c.FetchRow(1));
    EXPECT_FALSE(c.InTransaction([&] { return c.UpdateRow(1, Edit(c, "HR", 99.0)) && false; }));
    EXPECT_EQ(AsDouble(Stored(c, "HR")), 62.0);
    EXPECT_TRUE(c.UpdateRow(1, Edit(c, "HR", 98.0)));
}

// Stored values that must compare equal to themselves as read, and changes
// of them that must be seen, however small.
struct ValueCase {
    const char* name;
    const char* column;
    Value before;
    Value after;
};

class RowVersionValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RowVersionValues, AValueAsReadMatchesAndAnyChangeOfItIsSeen) {
    const ValueCase& vc = GetParam();
    TestWorkspace ws;
    TestController desk("IrrMeasDB", kReadings);
    AddReading(desk);
    desk.Open("IrrMeasDB", kReadings);
    TestController other("IrrMeasDB", kReadings);
    const std::string set = std::string("update IrrMeasDB set ") + vc.column + " = ?";

    ASSERT_TRUE(other.Execute(set, {vc.before}));
    ASSERT_TRUE(desk.FetchRow(1));
    ASSERT_TRUE(desk.UpdateRow(1, Edit(desk, "Oth3", 1.0))) << "the value as read did not compare equal";

    ASSERT_TRUE(other.Execute(set, {vc.after}));
    EXPECT_FALSE(desk.UpdateRow(1, Edit(desk, "Oth3", 2.0))) << "the change was not seen";
    EXPECT_TRUE(desk.RowChangedSinceShown());
}

const double kTenth = 0.1;
INSTANTIATE_TEST_SUITE_P(
    Columns, RowVersionValues,
    ::testing::Values(
        ValueCase{"FloatNeighbour", "HR", kTenth, std::nextafter(kTenth, 1.0)},
        ValueCase{"FloatTiny", "HR", 1e-300, 0.0},
        ValueCase{"FloatThird", "SysBP", 1.0 / 3.0, 0.333333333333333},
        ValueCase{"FloatNegativeZeroToNull", "HR", -0.0, Value{}},
        ValueCase{"NullToZero", "HR", Value{}, 0.0},
        ValueCase{"NullToEmptyText", "note", Value{}, std::string()},
        ValueCase{"EmptyTextToNull", "note", std::string(), Value{}},
        ValueCase{"TrailingBlank", "note", std::string("a,b|c"), std::string("a,b|c ")},
        ValueCase{"SeparatorsInText", "note", std::string("1:a,2:b"), std::string("1:a"), },
        ValueCase{"Unicode", "note", std::string("Gr\xc3\xbc\xc3\x9f" "e \"x\"\n"), std::string("Gr\xc3\xbc\xc3\x9f" "e")},
        ValueCase{"TextNumberToText", "note", std::string("78"), std::string("N")},
        ValueCase{"Date", "date", std::string("2024-05-01"), std::string("2024-05-02")}),
    [](const ::testing::TestParamInfo<ValueCase>& test) { return std::string(test.param.name); });

TEST(RowVersion, ByteStringsCompareByEveryByte) {
    TestWorkspace ws;
    TestController desk("MeasBitmapDB", " where ID = 2");
    const Blob bits = {1, 0, 2, 0, 3};
    ASSERT_TRUE(desk.Execute("INSERT INTO MeasBitmapDB (ID, Type, Bits, Attribute) VALUES (2, 1, ?, 'N')", {bits}));
    desk.Open("MeasBitmapDB", " where ID = 2");
    TestController other("MeasBitmapDB", " where ID = 2");
    ASSERT_TRUE(desk.FetchRow(1));
    ASSERT_TRUE(desk.UpdateRow(1, Edit(desk, "Type", std::int64_t{2})));
    Blob changed = bits;
    changed.back() = 4;  // after a zero byte
    ASSERT_TRUE(other.Execute("update MeasBitmapDB set Bits = ?", {changed}));
    EXPECT_FALSE(desk.UpdateRow(1, Edit(desk, "Type", std::int64_t{3})));
    EXPECT_TRUE(desk.RowChangedSinceShown());
}

// SQLite keeps a real given to an integer column as a real: read back it
// compares equal, and its change to the integer next to it is seen.
TEST(RowVersion, AnIntegerColumnHoldingARealComparesAsStored) {
    TestWorkspace ws;
    TestController desk("MeasBitmapDB", " where ID = 2");
    ASSERT_TRUE(desk.Execute("INSERT INTO MeasBitmapDB (ID, Type, Height, Attribute) VALUES (2, 1, 2.5, 'N')"));
    desk.Open("MeasBitmapDB", " where ID = 2");
    TestController other("MeasBitmapDB", " where ID = 2");
    ASSERT_TRUE(desk.FetchRow(1));
    ASSERT_TRUE(desk.UpdateRow(1, Edit(desk, "Type", std::int64_t{2}))) << "the value as read did not compare equal";
    ASSERT_TRUE(other.Execute("update MeasBitmapDB set Height = 2"));
    EXPECT_FALSE(desk.UpdateRow(1, Edit(desk, "Type", std::int64_t{3})));
    EXPECT_TRUE(desk.RowChangedSinceShown());
}

}  // namespace
}  // namespace vexlo
