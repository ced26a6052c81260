// The measurement reports and the photo album: their figures and texts, and
// the controllers on a page in memory over a real database.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "codecs.h"
#include "controllers/reports/ImageReport.h"
#include "controllers/reports/MeasReport.h"
#include "controllers/reports/SleepMeasReport.h"
#include "controllers/reports/VitalMeasReport.h"
#include "controllers/tracking/BodyFigures.h"
#include "controllers/tracking/TrackingPage.h"
#include "data/ProcessState.h"
#include "data/TestWorkspace.h"
#include "platform/MessageBox.h"
#include "support/FakePage.h"

namespace vexlo {
namespace {

using testing::FakePage;

// --- figures and texts ---------------------------------------------------------------

TEST(MeasurementReportFigures, CellsOfAMeasurement) {
    // The fixed measurement that the cases alter one field at a time. The ten lengths fill cells 1
    // to 10 in order, so lengths[6] = 40.5 is read back from measure7; lengths and the height are
    // in inches, the weight is in pounds and the fat in percent.
    CMeasReport::Measurement base;
    base.lengths = {20, 20.5, 14, 14, 15, 15, 40.5, 30, 15, 40};
    // 220.462 lb is 100 kg, so the conversion shows a round number. At 20 % fat the lean mass is
    // 0.8 * 220.462 = 176.370 and the fat mass 0.2 * 220.462 = 44.092.
    base.weight = tracking::AsStoredFloat(220.462);
    base.fat = 20;
    base.extended = true;
    base.height = 69;
    base.forearm = 11;
    base.wrist = 7;
    base.abdominals = 34;

    struct Case {
        const char* what;
        bool cm, kg;
        // May be null, in which case the loop runs the case on the unchanged base.
        std::function<void(CMeasReport::Measurement&)> change;
        // Cell numbers count from 1, as in the page's element names. Cells not listed go
        // uncompared, apart from the search for letters below.
        std::vector<std::pair<int, std::string>> cells;  // cell number, text
    };
    // Centimetres are inches * 2.54: 20 gives 50.800, 40.5 gives 102.870 and the height of 69
    // gives 175.260. The body mass index is 703 * pounds / inches squared, so 703 * 150 / 4761 =
    // 22.149, rounded to one decimal and then printed with three as 22.100. The waist-to-hip ratio
    // is 30 / 40 = 0.750, and a ratio that can't be formed prints as a bare "0", unlike the other
    // figures.
    const Case cases[] = {
        {"kilograms: the weight converted, lean and fat mass still in pounds", false, true, nullptr,
         {{11, "100.000"}, {12, "20.000"}, {13, "176.370"}, {14, "44.092"}, {7, "40.500"}, {17, "69.000"}}},
        {"pounds", false, false, nullptr, {{11, "220.462"}, {13, "176.370"}, {14, "44.092"}}},
        {"centimetres: every length, the height included; not the fat", true, false,
         [](auto& m) { m.fat = 18.5; },
         {{1, "50.800"}, {7, "102.870"}, {15, "27.940"}, {16, "17.780"}, {17, "175.260"}, {18, "86.360"}, {12, "18.500"}}},
        {"inches keep the fat as stored", false, false, [](auto& m) { m.fat = 18.5; }, {{12, "18.500"}, {1, "20.000"}}},
        {"150 lb at 69 in: b = 22.149 shows one decimal", false, false, [](auto& m) { m.weight = 150; },
         {{20, "22.100"}}},
        {"a fraction rounding to ten carries: 174 lb at 70 in (b = 24.96)", false, false,
         [](auto& m) {
             // 703 * 174 / 4900 = 24.964. Its fraction rounds to ten tenths, which has to raise
             // the whole part to 25 and not print as a tenth digit of ten.
             m.weight = 174;
             m.height = 70;
         },
         {{20, "25.000"}}},
        {"the waist-to-hip ratio in any unit", true, false, nullptr, {{19, "0.750"}}},
        {"no hips: the ratio is 0", false, false, [](auto& m) { m.lengths[9] = 0; }, {{19, "0"}, {10, "0.000"}}},
        {"no height (no extension row): BMI 0", false, false,
         [](auto& m) {
             // The fields not named here take their defaults, as for a measurement stored without
             // its extension row. The forearm and the height then print as 0.000, and the index
             // must not divide by the missing height.
             m = CMeasReport::Measurement{.lengths = m.lengths, .weight = m.weight, .fat = m.fat};
         },
         {{20, "0.000"}, {15, "0.000"}, {17, "0.000"}}},
        {"nothing measured at all", false, true, [](auto& m) { m = {}; },
         {{19, "0"}, {20, "0.000"}, {13, "0.000"}, {14, "0.000"}}},
    };
    for (const auto& c : cases) {
        // Each case changes its own copy, so no change carries over into the next case.
        CMeasReport::Measurement m = base;
        if (c.change) c.change(m);
        const auto cells = CMeasReport::Cells(m, c.cm, c.kg);
        for (const auto& [cell, text] : c.cells) EXPECT_EQ(cells[cell - 1], text) << c.what << ", measure" << cell;
        // Every cell is searched for the letters n and i, one of which appears in any printed
        // "nan" or "inf". This catches a division by zero even in a cell the case doesn't list.
        for (const auto& text : cells) EXPECT_EQ(text.find_first_of("ni"), std::string::npos) << c.what << ": " << text;
    }
}

// Checks the guards beneath the cells directly: a zero divisor, a NaN input and an infinite result
// each end as zero or as no ratio, so none of them can reach the page as text.
TEST(MeasurementReportFigures, FiguresThatCannotBeComputedAreZero) {
    EXPECT_EQ(tracking::BodyMassIndex(150, 0), 0.0);
    EXPECT_EQ(tracking::BodyMassIndex(std::numeric_limits<double>::quiet_NaN(), 69), 0.0);
    EXPECT_FALSE(tracking::WaistToHip(30, 0));
    EXPECT_FALSE(tracking::WaistToHip(0, 0));
    EXPECT_EQ(CMeasurementReport::Figure(std::numeric_limits<double>::infinity()), "0.000");
    // Rounded to three decimals this is zero, and the sign has to go with the digits, or the page
    // would show "-0.000". The next line checks that a real negative keeps its sign.
    EXPECT_EQ(CMeasurementReport::Figure(-0.0001), "0.000");
    EXPECT_EQ(CMeasurementReport::Figure(-3.25), "-3.250");
}

// A note's rows come from its length plus its line breaks, with at least one row for an empty
// note. 129 characters are one row and 130 are two; 130 characters with two breaks make 2 + 2 = 4.
TEST(MeasurementReportFigures, NoteRows) {
    // Cutting four characters leaves 126, and with "ab" and "cd" the note again has 130 characters
    // besides its breaks. A "\r\n" pair must count as one break, or the stored form would give
    // more rows than the typed one.
    const std::string other130(130, 'x');
    const std::pair<std::string, int> cases[] = {
        {"ab\r\ncd\r\n" + other130.substr(4), 4},  // two line breaks as stored, 130 other characters
        {"ab\ncd\n" + other130.substr(4), 4},      // the same typed on this platform
        {std::string(130, 'x'), 2},
        {std::string(129, 'x'), 1},
        {"", 1},
        {" ", 1},
        {"\n\n\n", 3},
        // Characters, not bytes: 130 two-byte letters are two rows.
        {[] {
             // Built in a loop because std::string(count, char) can repeat just a single byte, and
             // this letter takes two in UTF-8.
             std::string s;
             for (int i = 0; i < 130; ++i) s += "\xC3\xA9";
             return s;
         }(),
         2},
    };
    for (const auto& [note, rows] : cases) EXPECT_EQ(CMeasurementReport::NoteRows(note), rows) << note;
}

TEST(MeasurementReportFigures, SleepTimesAndQuality) {
    // The edges of the twelve-hour clock: hour 0 is 12 AM, hour 12 is 12 PM and a single-digit
    // hour gets a leading zero. A time that was not stored gives an empty text, not midnight.
    const std::pair<std::optional<TimeOfDay>, const char*> times[] = {
        {TimeOfDay{23, 5, 0}, "11:05 PM"}, {TimeOfDay{0, 30, 0}, "12:30 AM"}, {TimeOfDay{12, 0, 0}, "12:00 PM"},
        {TimeOfDay{6, 7, 0}, "06:07 AM"},  {std::nullopt, ""},
    };
    for (const auto& [time, text] : times) EXPECT_EQ(CSleepMeasReport::ClockText(time), text) << text;
    // Codes 0 to 3 have their own text. The values just outside, 4 and -1, must fall back to "Not
    // Known" and not index past a table.
    const std::pair<int, const char*> qualities[] = {{0, "Sufficient"}, {1, "Good"},       {2, "Excellent"},
                                                     {3, "In-Sufficient"}, {4, "Not Known"}, {-1, "Not Known"}};
    for (const auto& [code, text] : qualities) EXPECT_STREQ(CSleepMeasReport::QualityText(code), text) << code;
}

// A photo is scaled by the smaller of 400 / width and 350 / height, which keeps its proportions
// inside the box. For 300x600 that is min(1.333, 0.583), giving 175x350; for 100x100 it is 3.5, so
// small pictures are enlarged.
TEST(MeasurementReportFigures, PhotosFitTheAlbumsBox) {
    using Size = CImageReport::Size;
    const std::pair<Size, Size> cases[] = {
        {{640, 480}, {400, 300}}, {{300, 600}, {175, 350}}, {{400, 350}, {400, 350}}, {{4000, 3000}, {400, 300}},
        {{100, 100}, {350, 350}},  // small pictures are shown at the box's height
        {{1, 10000}, {1, 350}},    // never a side of 0
        {{100000, 1}, {400, 1}},    {{0, 10}, {0, 0}},
    };
    for (const auto& [picture, shown] : cases)
        EXPECT_EQ(CImageReport::FitPhoto(picture), shown) << picture.width << "x" << picture.height;
}

// --- the controllers on a page in memory ---------------------------------------------

class ReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& request) -> std::optional<int> {
            messages.push_back(request.text);
            return platform::IDOK;
        });
        CQuenbyDB::PrepareProcess();
        DbSession db;
        ASSERT_TRUE(db.Execute("INSERT INTO UserDB VALUES (1, 'Anna', '', 0, 78), (2, 'Bob', '', 0, 78), "
                               "(3, 'Carl', '', 0, 78)"));
    }
    // The hook holds a pointer to this fixture, which is destroyed after the test. Left in place,
    // a later message box would write into a dead vector.
    void TearDown() override { platform::SetMessageBoxHook(nullptr); }

    // A failed ASSERT leaves just this helper and not the test that called it, so the statement
    // and the database's error are added to the failure to explain what fails after it.
    static void Sql(const std::string& statement) {
        DbSession db;
        ASSERT_TRUE(db.Execute(statement)) << statement << ": " << db.LastError();
    }

    // The number of cells differs by report: 20 for measurements, 8 for vital signs and 4 for
    // sleep. The selects start without options, so whatever a test finds in them was put there by
    // the controller.
    static void AddReportElements(FakePage& page, int cells) {
        page.Add("AllUserCtrl", "select");
        page.Add("day", "select");
        page.Add("date", "td");
        page.Add("note", "textarea");
        for (int i = 1; i <= cells; ++i) page.Add("measure" + std::to_string(i), "td");
        for (const char* label : {"lUnit1", "rUnit1", "unit2"}) page.Add(label, "th");
    }

    // Moves the selection as a user would but raises no event, so the test has to call
    // OnSelectChange itself. If no option has the value, the selection stays at -1.
    static void Choose(FakePage& page, const std::string& name, const std::string& value) {
        FakePage::Element* select = page.Find(name);
        select->selected = -1;
        for (size_t i = 0; i < select->options.size(); ++i)
            if (select->options[i].value == value) select->selected = static_cast<int>(i);
    }

    static std::string Text(FakePage& page, const std::string& name) { return page.Find(name)->text; }

    testing::TestWorkspace workspace;
    std::vector<std::string> messages;
};

// The load has to fill the page without reading anything back from it. The record's database ID is
// 2, yet the day list offers "1", because the list numbers a user's records from 1.
TEST_F(ReportPage, LoadReadsNothingFromThePageAndFillsItOnce) {
    Sql("INSERT INTO IrrMeasDB VALUES (2, 1, '2026-03-05', 120, 80, 64, 95, 180, 1, 2, 3, 'fine', 0, 'N')");
    // The report opens for this process-wide user, so it has to be set before the load.
    CurrentUserID = 1;
    CVitalMeasReport report;
    FakePage page;
    AddReportElements(page, 8);
    report.OnPageLoad(&page, &page);
    EXPECT_EQ(page.reads, 0);
    EXPECT_EQ(Text(page, "measure1"), "120.000");
    EXPECT_EQ(Text(page, "measure4"), "95.000");
    EXPECT_EQ(Text(page, "date"), "Thursday, March 05, 2026");
    EXPECT_EQ(page.OptionValues("day"), std::vector<std::string>{"1"});
    // The page's second readiness change finds it filled.
    const size_t writes = page.writes.size();
    report.OnPageLoad(&page, &page);
    // Comparing the number of writes also catches a second fill that writes the same values again,
    // which comparing texts would miss.
    EXPECT_EQ(page.writes.size(), writes);
    EXPECT_TRUE(messages.empty());
}

// Anna has two measurements, with chest 40 and 41, Carl has one with chest 38 and Bob has none.
// The chest in measure7 therefore tells whose record is shown, and which one.
TEST_F(ReportPage, ARefusedChoicePutsBackTheSelectorsTheUserAndTheNumber) {
    Sql("INSERT INTO MeasurementDB (date, chest, weight, fat, note, HandheldUID, Attribute, ID, UserID) VALUES "
        "('2026-03-01', 40, 150, 20, ' ', 0, 'N', 2, 1), ('2026-03-09', 41, 151, 20, ' ', 0, 'N', 4, 1), "
        "('2026-03-02', 38, 130, 25, ' ', 0, 'N', 6, 3)");
    CurrentUserID = 1;
    CMeasReport report;
    FakePage page;
    AddReportElements(page, 20);
    report.OnPageLoad(&page, &page);
    Choose(page, "day", "2");
    // Both lists report to the same handler, which tells them apart by the name of the element
    // passed in.
    PageElement day(page, -1, "day", false);
    report.OnSelectChange(&day, &page);
    EXPECT_EQ(Text(page, "measure7"), "41.000");
    ASSERT_EQ(report.RecordNumber(), 2);

    // Bob has no measurement: the message, and Anna's second one stays in every sense.
    PageElement users(page, -1, "AllUserCtrl", false);
    Choose(page, "AllUserCtrl", "2");
    report.OnSelectChange(&users, &page);
    ASSERT_EQ(messages, std::vector<std::string>{"Not Yet Performed"});
    // The page had already moved its selector to Bob when the handler ran. The report's user, the
    // process-wide user, the number and both selectors must all return to Anna together, or the
    // next choice would pair one user with another's number.
    EXPECT_EQ(report.ReportUser(), 1);
    EXPECT_EQ(report.RecordNumber(), 2);
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_EQ(page.GetSelectValue("AllUserCtrl"), "1");
    EXPECT_EQ(page.GetSelectValue("day"), "2");
    EXPECT_EQ(Text(page, "measure7"), "41.000");
    // A number chosen afterwards is Anna's.
    Choose(page, "day", "1");
    report.OnSelectChange(&day, &page);
    EXPECT_EQ(Text(page, "measure7"), "40.000");

    // Carl has one: the number starts again at 1.
    Choose(page, "AllUserCtrl", "3");
    report.OnSelectChange(&users, &page);
    // Still the one message from Bob's refusal: a change that succeeds raises none.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(report.ReportUser(), 3);
    EXPECT_EQ(report.RecordNumber(), 1);
    EXPECT_EQ(CurrentUserID, 3);
    EXPECT_EQ(Text(page, "measure7"), "38.000");
    EXPECT_EQ(page.OptionValues("day"), std::vector<std::string>{"1"});

    // A value the page cannot have offered changes nothing.
    page.Find("day")->options.push_back({"x", "1 or 1=1"});
    Choose(page, "day", "1 or 1=1");
    report.OnSelectChange(&day, &page);
    EXPECT_EQ(report.RecordNumber(), 1);
    EXPECT_EQ(page.GetSelectValue("day"), "1");
}

// After a data change the report reads its records again. If none is left it empties the page
// without a message, unlike a page load, which tells the user. If the shown user is gone it moves
// to another one.
TEST_F(ReportPage, ADataChangeThatLeavesNothingClearsThePage) {
    Sql("INSERT INTO SleepDB VALUES (2, 1, '2026-03-05', '23:05:00', '06:30:00', 7.5, 3, 0, 0, 'late', 0, 'N')");
    CurrentUserID = 1;
    CSleepMeasReport report;
    FakePage page;
    AddReportElements(page, 4);
    report.OnPageLoad(&page, &page);
    EXPECT_EQ(Text(page, "measure1"), "11:05 PM");
    EXPECT_EQ(Text(page, "measure4"), "In-Sufficient");
    EXPECT_EQ(page.Find("note")->value, "late");

    // The handheld took the night away.
    Sql("DELETE FROM SleepDB");
    PageElement changed(page, -1, "bk_changed", false);
    report.OnBackupModeChanged(&changed, &page);
    EXPECT_TRUE(messages.empty());
    // Each cell has to be blanked, since a value left from the deleted night would look like a
    // current record.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Text(page, "measure" + std::to_string(i)), "") << i;
    EXPECT_EQ(Text(page, "date"), "");
    EXPECT_EQ(page.Find("note")->value, "");
    EXPECT_TRUE(page.OptionValues("day").empty());
    EXPECT_FALSE(report.ShowsRecord());

    // The shown user gone as well: the lowest user is shown.
    Sql("INSERT INTO SleepDB VALUES (4, 2, '2026-03-06', '22:00:00', '06:00:00', 8, 1, 0, 0, ' ', 0, 'N')");
    Sql("DELETE FROM UserDB WHERE ID = 1");
    report.OnBackupModeChanged(&changed, &page);
    EXPECT_EQ(report.ReportUser(), 2);
    EXPECT_EQ(CurrentUserID, 2);
    EXPECT_EQ(Text(page, "measure4"), "Good");
}

// The load counts as done even when there is nothing to show, so the second readiness change must
// not repeat the message. The user list is filled all the same, which lets another user be chosen.
TEST_F(ReportPage, AUserWithoutRecordsIsToldOnce) {
    CMeasReport report;
    CurrentUserID = 2;
    FakePage page;
    AddReportElements(page, 20);
    report.OnPageLoad(&page, &page);
    report.OnPageLoad(&page, &page);
    EXPECT_EQ(messages, std::vector<std::string>{"Not Yet Performed"});
    EXPECT_EQ(Text(page, "measure11"), "");
    EXPECT_EQ(page.GetSelectValue("AllUserCtrl"), "2");
    // The page is left and opened again: told again.
    report.OnBeforeUnload(nullptr, &page, 0);
    report.OnPageLoad(&page, &page);
    EXPECT_EQ(messages.size(), 2u);
}

// The album over photos written into the working folder.
class AlbumPage : public ReportPage {
protected:
    // The file name is the measurement's ID followed by 0, so ID 2 is stored as 20.jpg and ID 14
    // as 140.jpg.
    void Photo(int id, int width, int height) {
        const auto picture = imagekit::Image::create(width, height, 24);
        ASSERT_TRUE(picture);
        ASSERT_TRUE(imagekit::save_jpeg(*picture, workspace.Folder() / "images" / (std::to_string(id) + "0.jpg")));
    }
    // The chest is 30 + id, so a caption identifies its record: ID 2 reads 32. The other figures
    // are the same in every row.
    void Measurement(int id, const std::string& date, int user = 1) {
        Sql("INSERT INTO MeasurementDB (date, chest, waist, hips, weight, fat, note, HandheldUID, Attribute, ID, UserID) "
            "VALUES ('" + date + "', " + std::to_string(30 + id) + ", 30, 40, 150, 20, ' ', 0, 'N', " +
            std::to_string(id) + ", " + std::to_string(user) + ")");
    }
    static void AddAlbumElements(FakePage& page) {
        page.Add("AllUserCtrl", "select");
        for (int k = 1; k <= 4; ++k) {
            const std::string n = std::to_string(k);
            page.Add("img" + n, "img");
            for (const char* text : {"img%div", "chest%", "waist%", "weight%", "hips%"}) {
                // Each template holds exactly one %, which the slot number replaces: "img%div"
                // becomes "img1div". A template without it would make replace throw.
                std::string name = text;
                name.replace(name.find('%'), 1, n);
                page.Add(name, "div");
            }
        }
    }
    CImageReport album;
    FakePage page;
};

// Walks the album forward, back, past both ends, through a data change and to another user. The
// order is by date, and a measurement without a photo that can be shown takes no slot, so pages
// have to be counted in photos and not in rows.
TEST_F(AlbumPage, PagesOfFourThatStepBackExactlyOnePage) {
    // Ten measurements in date order (ids out of order); 6 and 12 have no
    // photo, 14's photo cannot be decoded.
    const std::pair<int, const char*> rows[] = {{2, "2026-01-01"},  {4, "2026-01-08"},  {8, "2026-01-15"},
                                                {6, "2026-01-22"},  {10, "2026-01-29"}, {12, "2026-02-05"},
                                                {14, "2026-02-12"}, {16, "2026-02-19"}, {18, "2026-02-26"},
                                                {20, "2026-03-05"}};
    for (const auto& [id, date] : rows) Measurement(id, date);
    for (int id : {2, 4, 8, 10, 16, 18, 20}) Photo(id, 64, 48);
    // The file exists but isn't a JPEG, so checking for the file alone would wrongly give 14 a
    // slot.
    ASSERT_TRUE(imagekit::write_file(workspace.Folder() / "images" / "140.jpg", std::vector<std::uint8_t>(100, 'x')));
    // Bob's photo is dated between Anna's first two, so it would turn up second on her first page
    // if the album didn't filter by user.
    Measurement(22, "2026-01-02", 2);
    Photo(22, 64, 48);

    CurrentUserID = 1;
    AddAlbumElements(page);
    album.OnPageLoad(&page, &page);
    EXPECT_EQ(page.reads, 0);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{2, 4, 8, 10}));
    // 64x48 scales by 6.25 to 400x300. That size appears in the picture's address as well as in
    // the width and height attributes.
    EXPECT_EQ(page.Find("img1")->attributes["src"], "res://images/400x300/20.jpg");
    EXPECT_EQ(page.Find("img1")->attributes["width"], "400");
    EXPECT_EQ(page.Find("img1")->attributes["height"], "300");
    EXPECT_EQ(page.Find("chest1")->text, "Chest: 32.000000");
    EXPECT_EQ(page.Find("img1div")->text, "1 Jan 2026");

    album.OnNextPage(nullptr, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{16, 18, 20}));
    // The second page has three photos, so the fourth slot must lose its picture, its visibility
    // and its texts, or photo 10 from the page before would still stand there.
    EXPECT_EQ(page.Find("img4")->attributes["src"], "");
    EXPECT_EQ(page.Find("img4")->attributes["visibility"], "hidden");
    EXPECT_EQ(page.Find("chest4")->text, "");
    // Not a full page: ">" is ignored.
    album.OnNextPage(nullptr, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{16, 18, 20}));
    // The way back crosses 14, 12 and 6, which have no slot. Stepping back by four rows would land
    // in the wrong place; the first page must return exactly, and a further step back stays on it.
    album.OnPrevPage(nullptr, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{2, 4, 8, 10}));
    album.OnPrevPage(nullptr, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{2, 4, 8, 10}));

    // Exactly four photos: ">" on the full last page leaves it as it is.
    Sql("DELETE FROM MeasurementDB WHERE ID IN (16, 18, 20)");
    PageElement changed(page, -1, "bk_changed", false);
    album.OnBackupModeChanged(&changed, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{2, 4, 8, 10}));
    album.OnNextPage(nullptr, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{2, 4, 8, 10}));
    EXPECT_EQ(page.Find("img4")->attributes["src"], "res://images/400x300/100.jpg");

    // Another user's album.
    Choose(page, "AllUserCtrl", "2");
    PageElement users(page, -1, "AllUserCtrl", false);
    album.OnSelectChange(&users, &page);
    EXPECT_EQ(album.ShownIds(), (std::vector<int>{22}));
    EXPECT_EQ(CurrentUserID, 2);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace vexlo
