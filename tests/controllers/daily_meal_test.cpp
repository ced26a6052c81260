// The meal log's arithmetic on item lists, times and nutrients, and the
// one-second wait before the meal alarms are scheduled again after a write.
#include <gtest/gtest.h>

#include <chrono>

#include "controllers/logs/DailyMealDay.h"
#include "pagehost/HostRequests.h"
#include "platform/ProgramClock.h"
#include "platform/Timers.h"

namespace vexlo::meallog {
namespace {

// One case feeds both checks: ids is what reading stored must give, and written is what formatting
// those ids gives.
struct ListCase {
    const char* name;
    const char* stored;
    std::vector<int> ids;
    const char* written;
};
// Test names show the stored form, not the bytes of the case.
void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class ItemListTest : public ::testing::TestWithParam<ListCase> {};

// Formatting need not give the input back: " 3, 4 ," is read as 3 and 4 and written as "3,4,".
// Each item written carries its own comma, so an empty list becomes an empty string.
TEST_P(ItemListTest, ReadsAnyStoredFormAndWritesTheCanonicalOne) {
    const ListCase& c = GetParam();
    EXPECT_EQ(ParseItemList(c.stored), c.ids);
    EXPECT_EQ(FormatItemList(ParseItemList(c.stored)), c.written);
}

INSTANTIATE_TEST_SUITE_P(StoredForms, ItemListTest,
                         ::testing::Values(ListCase{"TrailingComma", "12,7,12,", {12, 7, 12}, "12,7,12,"},
                                           ListCase{"NoTrailingComma", "12,7,12", {12, 7, 12}, "12,7,12,"},
                                           ListCase{"OneItem", "2", {2}, "2,"},
                                           ListCase{"Blanks", " 3, 4 ,", {3, 4}, "3,4,"},
                                           ListCase{"Empty", "", {}, ""},
                                           ListCase{"GapsAndJunk", ",,5,,x,6", {5, 6}, "5,6,"}),
                         [](const ::testing::TestParamInfo<ListCase>& test) { return std::string(test.param.name); });

// Ids are compared as whole numbers. A search for "2," in the stored text would also hit the end
// of "12,", which the second list rules out.
TEST(ItemListTest, RemoveTakesTheFirstOccurrenceOfTheWholeId) {
    std::vector<int> ids{12, 2, 7, 2};
    EXPECT_TRUE(RemoveFirstItem(ids, 2));
    EXPECT_EQ(ids, (std::vector<int>{12, 7, 2}));
    std::vector<int> onlyTwelve{12};
    EXPECT_FALSE(RemoveFirstItem(onlyTwelve, 2));
    EXPECT_EQ(onlyTwelve, std::vector<int>{12});
}

IntervalSet SetWith(std::vector<std::pair<int, TimeOfDay>> intervals) {
    IntervalSet set = IntervalSet::Fresh();
    for (auto& [index, time] : intervals) {
        set.lists[index] = std::vector<int>{5};
        set.times[index] = time;
    }
    return set;
}

// The result is the 0-based index of the interval that is not later than the one counted before
// it. 0 can mean no break because the first interval has nothing before it. Equal times are a
// break; one second later is enough.
TEST(TimeOrderTest, OnlyIntervalsWithItemsCountAndEachMustBeLater) {
    EXPECT_EQ(TimeOrderBreak(IntervalSet::Fresh()), 0);
    EXPECT_EQ(TimeOrderBreak(SetWith({{0, {9, 0, 0}}, {1, {8, 30, 0}}})), 1);
    EXPECT_EQ(TimeOrderBreak(SetWith({{0, {9, 0, 0}}, {1, {9, 0, 0}}})), 1);
    EXPECT_EQ(TimeOrderBreak(SetWith({{0, {9, 0, 0}}, {1, {9, 0, 1}}})), 0);
    // Interval 3 lies before interval 1 but holds nothing; interval 5 is compared with interval 2.
    IntervalSet set = SetWith({{0, {7, 0, 0}}, {1, {9, 0, 0}}, {4, {8, 0, 0}}});
    set.times[2] = {6, 0, 0};
    set.lists[2] = std::vector<int>{};
    // A list that starts with 0 does not count either: if it did, 05:00 after 09:00 would break
    // the order at index 3. So 08:00 at index 4 is compared with 09:00 at index 1.
    set.lists[3] = std::vector<int>{0, 5};
    set.times[3] = {5, 0, 0};
    EXPECT_EQ(TimeOrderBreak(set), 4);
}

TEST(NutrientTest, EveryOccurrenceCountsAndMissingItemsAddNothing) {
    IntervalSet set = IntervalSet::Fresh();
    set.lists[0] = std::vector<int>{2, 2, 99};
    set.lists[3] = std::vector<int>{12, 0, -1};
    const std::map<int, Nutrients> catalogue{{2, {5, 27, 3, 150}}, {12, {31, 0, 3.6f, 165}}};
    // Item 2 counts twice and item 12 once: protein is 5 + 5 + 31 = 41, calories 150 + 150 + 165 =
    // 465.
    EXPECT_EQ(SumNutrients(set, catalogue), (Nutrients{41, 54, 9.6f, 465}));
    // Distinct ids in rising order, without 0 and -1; 99 stays although the catalogue lacks it.
    EXPECT_EQ(ItemIds(set), (std::vector<int>{2, 12, 99}));
}

// The grams add up to 50, so 10 is 20 percent and 30 is 60. With a sum of 0 there is nothing to
// divide by, and the shares stay 0.
TEST(NutrientTest, PercentagesOfTheGramSums) {
    const Nutrients shares = AsPercentages({10, 30, 10, 400});
    EXPECT_FLOAT_EQ(shares.protein, 20);
    EXPECT_FLOAT_EQ(shares.carbs, 60);
    EXPECT_FLOAT_EQ(shares.fats, 20);
    EXPECT_FLOAT_EQ(shares.calories, 400);
    EXPECT_EQ(AsPercentages({0, 0, 0, 50}), (Nutrients{0, 0, 0, 50}));
}

TEST(TimeTest, StoredTimesAreCheckedAndWrittenWithSeconds) {
    EXPECT_EQ(ParseTime("07:15:00"), (TimeOfDay{7, 15, 0}));
    EXPECT_EQ(ParseTime("7:05"), (TimeOfDay{7, 5, 0}));
    EXPECT_EQ(ParseTime("24:00:00"), std::nullopt);
    EXPECT_EQ(ParseTime("12:60:00"), std::nullopt);
    EXPECT_EQ(ParseTime(""), std::nullopt);
    EXPECT_EQ(FormatTime({13, 5, 0}), "13:05:00");
    EXPECT_EQ(DefaultIntervalTime(5), (TimeOfDay{18, 0, 0}));
}

class AlarmRescheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramClock::Set({{2024, 3, 10}, {9, 0, 0}});
        SetMealAlarmHooks({[this] { ++stops; }, [this] { ++schedules; }});
    }
    void TearDown() override {
        // The hooks hold this, so they must be removed before the fixture and its counters are
        // destroyed.
        SetMealAlarmHooks({});
        ProgramClock::Release();
    }
    int stops = 0;
    int schedules = 0;
};

// Each write stops the alarms, hence two stops, but both writes share one wait, hence one
// scheduling.
TEST_F(AlarmRescheduleTest, StopsAtOnceAndSchedulesOnceOneSecondLater) {
    using std::chrono::milliseconds;
    RescheduleMealAlarmsAfterWrite();
    RescheduleMealAlarmsAfterWrite();
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(schedules, 0);
    EXPECT_TRUE(MealAlarmRescheduleWaiting());
    platform::Timers::Advance(milliseconds(999));
    EXPECT_EQ(schedules, 0);
    // The steps add up to 1999 ms, past the wait. The further 5000 ms show that the timer does not
    // repeat.
    platform::Timers::Advance(milliseconds(1000));
    EXPECT_EQ(schedules, 1);
    EXPECT_FALSE(MealAlarmRescheduleWaiting());
    platform::Timers::Advance(milliseconds(5000));
    EXPECT_EQ(schedules, 1);
}

}  // namespace
}  // namespace vexlo::meallog
