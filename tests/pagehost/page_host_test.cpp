// The real page host on a virtual display, driven as a person would.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "data/TestWorkspace.h"
#include "pagehost/ExSetupSink.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PageForms.h"
#include "platform/MessageBox.h"
#include "support/PageDriver.h"

namespace vexlo {
namespace {

using testing::TestWorkspace;

// Serves the test pages' form: counts what reaches it.
class HostController : public CQuenbyDB {
public:
    // The filter matches the three rows that SetUp inserts for user 1, so the tests can count on
    // positions 1 to 3.
    HostController() : CQuenbyDB("SleepDB", " where UserID = 1") {}
    // The position is written into the page so that a test can read the result of a navigation
    // click there. The call is counted even when doc is null; then nothing is written.
    void ShowRecord(PageDocument* doc) override {
        ++shown;
        if (doc) doc->SetElementText("shown", std::to_string(GetPosition()));
    }
    void OnSave(PageElement*, PageDocument*) override { ++saves; }
    void OnPageLoad(PageDocument* source, PageDocument* doc) override {
        ++pageLoads;
        documents.push_back(doc->DocumentNumber());
        CQuenbyDB::OnPageLoad(source, doc);
        // With the three rows from SetUp and position 1 this gives the options 1, 2 and 3 with 1
        // selected. It runs again at the next readiness change of the same document, so the fill
        // has to replace its earlier options and not add to them.
        doc->FillRecordNumberSelect("measureno", GetCount(), GetPosition());
        doc->FillStatusSelect(1);
        doc->FillDaySelect();
        doc->SetTextAreaRows("goal", std::string(130, 'x'));
        // Clearing first keeps the list at one option however often the page load is reported.
        // Without it the second readiness change would add another option and the check for "1:1"
        // would fail.
        doc->ClearSelect("tagged");
        // The second attribute holds markup and double quotes on purpose. It must come back from
        // the page character for character, which shows that it was set as text and not pasted
        // into HTML.
        doc->InsertOptionFirst("tagged", "Bench press", "4", {{"group", "1"}, {"muscle", "<b>\"2\"</b>"}});
    }
    // The hidden field save_move holds "1" once something has been typed; with another value the
    // page is left without a question. A nonzero allowCancel adds a Cancel button to Yes and No.
    void OnBeforeUnload(PageElement*, PageDocument* doc, int allowCancel) override {
        if (doc->GetHiddenValue("save_move") != "1") return;
        const int answer = platform::MessageBox(
            "Do you want to Save Changes",
            (allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO) | platform::MB_ICONQUESTION);
        // The note is read only after the box has been answered, so the old document must still be
        // there at that moment. An answer other than Yes leaves savedNote empty.
        if (answer == platform::IDYES) savedNote = doc->GetTextValue("note");
    }
    void OnBrowse(PageElement*, PageDocument*) override { ++browses; }
    int shown = 0, saves = 0, pageLoads = 0, browses = 0;
    std::vector<long> documents;  // the document number of each page load
    std::string savedNote;
};

// The window and the main view are created once and shared by the tests of this suite, while the
// workspace, controller, box recorder and driver are new for each test. The view may still show
// the page of the test before, so a test opens its own page before it asks for anything in it.
class PageHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        // This has to follow gtk_init, which sets the locale from the environment and would undo
        // it. With the C locale numbers are read and written with a decimal point.
        std::setlocale(LC_NUMERIC, "C");
        CExSetupView::SetExtraPageFolder(VEXLO_TEST_PAGES);
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_default_size(window_, 1000, 700);
        platform::SetMainWindow(window_);
        view_ = new CExSetupView();
        gtk_container_add(GTK_CONTAINER(window_), view_->Widget());
        gtk_widget_show_all(GTK_WIDGET(window_));
    }
    static void TearDownTestSuite() {
        delete view_;
        gtk_widget_destroy(GTK_WIDGET(window_));
    }

    void SetUp() override {
        // The IDs skip 3, so a user's ID and the place in the list differ for the last user. The
        // order of insertion matters too: RepeatedPageLoadsLeaveTheSamePage expects an option
        // order that follows from it.
        for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{{1, "Default User"}, {2, "Ann"}, {4, "Bo"}})
            ASSERT_TRUE(controller.Execute("INSERT INTO UserDB (ID, UserName, HandheldUID, Attribute) VALUES (?, ?, 0, 78)",
                                           {std::int64_t{id}, name}));
        // The IDs 2, 4 and 6 differ from the positions 1, 2 and 3. A test that expects position 3
        // would therefore notice if the ID 6 were shown instead.
        for (int id : {2, 4, 6})
            ASSERT_TRUE(controller.Execute("INSERT INTO SleepDB (ID, UserID) VALUES (?, 1)", {std::int64_t{id}}));
        // Both names lead to the same controller, so its counters cover the pages of either form.
        // Its rows are already in place when it is registered.
        RegisterPageController("SleepSheet", &controller);
        RegisterPageController("UserSetup", &controller);
    }
    // The controller is a member of the fixture and is destroyed after this, while the shared view
    // lives on. Its pointer has to be withdrawn here, or a later page event could reach a
    // destroyed object.
    void TearDown() override {
        RegisterPageController("SleepSheet", nullptr);
        RegisterPageController("UserSetup", nullptr);
    }

    static inline GtkWindow* window_ = nullptr;
    static inline CExSetupView* view_ = nullptr;

    // Members are built in this order and destroyed in reverse: the workspace exists before the
    // controller and outlasts it. The driver comes last and dereferences view_, which
    // SetUpTestSuite has set by then.
    TestWorkspace ws;
    HostController controller;
    vexlo::testing::MessageBoxRecorder boxes;
    vexlo::testing::PageDriver driver{*view_};
};

TEST_F(PageHostTest, PageScriptMessagesAppearAsErrorBoxes) {
    // Driver actions return a text that is empty on success. Comparing it with "" ends the test at
    // the first failed action and prints the text returned.
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Click("complain"), "");
    const auto box = boxes.Next();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "End time must be greater than Start time!!!");
    EXPECT_EQ(box->caption, "Vexlo");
    EXPECT_EQ(box->Icon(), platform::MB_ICONERROR);
    EXPECT_EQ(box->Buttons(), platform::MB_OK);
    // Next gives nothing once the recorded boxes are used up, so this proves that one click made
    // exactly one box.
    EXPECT_FALSE(boxes.Next());
}

TEST_F(PageHostTest, SeveralChecksReportedInOneScriptRunShowTheirOwnTexts) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Click("complaintwice"), "");
    // Both boxes are taken before the checks, in the order they were shown. If the host kept only
    // the latest message of a script run, the first box would carry the text about Reps.
    const auto first = boxes.Next();
    const auto second = boxes.Next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "Sets must be a number");
    EXPECT_EQ(second->text, "Reps must be a number");
    EXPECT_FALSE(boxes.Next());
}

TEST_F(PageHostTest, PageAlertsAreTakenAsAlertsNotAsMessageBoxes) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Click("warn"), "");
    EXPECT_EQ(boxes.NextAlert(), "Please enter an age between 12 and 90.");
    EXPECT_FALSE(boxes.NextAlert());
    // Alerts and message boxes are recorded in separate queues, so both must be found empty to
    // show that the alert was not reported a second time as a box.
    EXPECT_FALSE(boxes.Next());
}

TEST_F(PageHostTest, TheMenuBarOpensTheAboutAndUtilityDialogs) {
    int about = 0, utility = 0;
    // The two functions refer to local counters of this test. Setting empty ones further down
    // tests a click with nothing to open, and also drops these references before the counters go
    // out of scope.
    CExSetupSink::SetDialogEntryPoints([&] { ++about; }, [&] { ++utility; });
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Click("help_menu"), "");
    EXPECT_EQ(about, 1);
    EXPECT_EQ(utility, 0);
    ASSERT_EQ(driver.Click("utility_menu"), "");
    EXPECT_EQ(utility, 1);
    CExSetupSink::SetDialogEntryPoints({}, {});
    ASSERT_EQ(driver.Click("utility_menu"), "");  // nothing to open: nothing happens
    EXPECT_EQ(about + utility, 2);
}

TEST_F(PageHostTest, ADialogsViewShowsItsPageAndAlertsButReachesNoController) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    // The main view has already raised this counter while opening its page, so the dialog's share
    // is measured against the value kept here and not against zero.
    const int loads = controller.pageLoads;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    {
        // The inner block ends the life of this view before the last checks. TopDialogView must
        // give this view while it exists and null after it has gone.
        CExSetupView dialogView(CExSetupView::Role::Dialog);
        EXPECT_EQ(CExSetupView::TopDialogView(), &dialogView);
        gtk_container_add(GTK_CONTAINER(window), dialogView.Widget());
        gtk_widget_show_all(window);
        vexlo::testing::PageDriver inDialog{dialogView};
        ASSERT_EQ(inDialog.Open("pagehost/pages/hosttest.htm"), "");
        ASSERT_EQ(inDialog.Click("Save"), "");
        ASSERT_EQ(inDialog.Click("warn"), "");
        EXPECT_EQ(boxes.NextAlert(), "Please enter an age between 12 and 90.");
        EXPECT_EQ(controller.saves, 0);
        EXPECT_EQ(controller.pageLoads, loads);
        // The widget leaves the window while the view still exists; the window itself is destroyed
        // only after the block.
        gtk_container_remove(GTK_CONTAINER(window), dialogView.Widget());
    }
    gtk_widget_destroy(window);
    EXPECT_EQ(CExSetupView::TopDialogView(), nullptr);
    // The main view still answers.
    ASSERT_EQ(driver.Click("Save"), "");
    // The same button now counts one save. This shows that the zero above came from the view's
    // dialog role and not from a button that does nothing.
    EXPECT_EQ(controller.saves, 1);
}

TEST_F(PageHostTest, ImageAddEntersNewRecordAndSetsTheNavigationButtons) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Click("Last"), "");
    // Last leads to position 3 of 3. This fixes the starting point, so that the state of the
    // buttons after Add can be told apart from the state at the first record.
    EXPECT_EQ(controller.GetPosition(), 3);
    EXPECT_EQ(driver.Text("shown"), "3");
    ASSERT_EQ(driver.Click("Add"), "");
    EXPECT_TRUE(controller.IsNewRecord());
    // Position shown 4 is beyond the 3 rows: Next and Last are off, First and Prev on.
    EXPECT_EQ(driver.Enabled("Next"), false);
    EXPECT_EQ(driver.Enabled("Last"), false);
    EXPECT_EQ(driver.Enabled("First"), true);
    EXPECT_EQ(driver.Enabled("Prev"), true);
}

TEST_F(PageHostTest, APlainButtonNamedAddReachesNothingButOtherNamesDo) {
    ASSERT_EQ(driver.Open("pagehost/pages/plainadd.htm"), "");
    ASSERT_EQ(driver.Click("Add"), "");
    EXPECT_FALSE(controller.IsNewRecord());
    // Browse on the same page does arrive. The page's clicks are therefore connected, and the
    // silence after Add is due to that button alone.
    ASSERT_EQ(driver.Click("Browse"), "");
    EXPECT_EQ(controller.browses, 1);
}

TEST_F(PageHostTest, LeavingWithUnsavedChangesAsksYesOrNoWhileThePageCanStillBeRead) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Type("note", "slept badly"), "");
    EXPECT_EQ(driver.Value("save_move"), "1");
    // The answer is set before the next page is opened, because the question comes up while Open
    // is leaving the old one.
    boxes.Answer(platform::IDYES);
    ASSERT_EQ(driver.Open("start.htm"), "");
    const auto box = boxes.Next();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Do you want to Save Changes");
    EXPECT_EQ(box->Buttons(), platform::MB_YESNO);
    EXPECT_EQ(controller.savedNote, "slept badly");
    EXPECT_EQ(view_->CurrentForm(), "start");
    EXPECT_FALSE(boxes.Next());  // the page's own unload relay asked nothing more
}

TEST_F(PageHostTest, TypingSignsTypesThemAndNoArrowKeys) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    // The character codes of %, &, ' and ( are 37 to 40, the same numbers as the key codes of the
    // left, up, right and down arrows. Typing that mixed up the two would move the cursor instead
    // of writing. The quotes and the backslash check that the text also survives being passed to a
    // script.
    const std::string text = "O'Neil & (co) 100% \"x\\y\"";
    ASSERT_EQ(driver.Type("note", text), "");
    EXPECT_EQ(driver.Value("note"), text);
}

TEST_F(PageHostTest, RepeatedPageLoadsLeaveTheSamePage) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    EXPECT_GE(controller.pageLoads, 2);  // one per readiness change
    EXPECT_EQ(driver.Options("measureno"),
              (std::vector<std::pair<std::string, std::string>>{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
    EXPECT_EQ(driver.Selected("measureno"), "1");
    // Users added in the order 1, 2, 4 follow the first option in reverse.
    EXPECT_EQ(driver.Options("AllUserCtrl"),
              (std::vector<std::pair<std::string, std::string>>{{"Default User", "1"}, {"Bo", "4"}, {"Ann", "2"}}));
    EXPECT_EQ(driver.Options("status"),
              (std::vector<std::pair<std::string, std::string>>{{"Not Performed", "0"}, {"Performed", "1"}}));
    const auto days = driver.Options("cday");
    ASSERT_TRUE(days);
    // The year 1900 divides by 100 but not by 400, so it is no leap year and February has 28 days.
    EXPECT_EQ(days->size(), 28u);  // February 1900
    EXPECT_EQ(days->front(), (std::pair<std::string, std::string>{"01", "1"}));
    EXPECT_EQ(driver.Attribute("goal", "rows"), "2");
    // Options carry attributes of their own, set as text.
    EXPECT_EQ(driver.Evaluate("__vx.find('tagged').options.length + ':' + __vx.find('tagged').options[0].getAttribute('group')"),
              "1:1");
    EXPECT_EQ(driver.Evaluate("__vx.find('tagged').options[0].getAttribute('muscle')"), "<b>\"2\"</b>");
}

TEST_F(PageHostTest, EveryReadinessChangeOfOneDocumentCarriesItsNumberAndTheNextDocumentAnother) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    // "interactive" and "complete" of the first load, then of the second.
    ASSERT_EQ(controller.documents.size(), 4u);
    // The numbers are compared only with each other. The view outlives the single tests, so the
    // number at which this one starts is not fixed.
    EXPECT_EQ(controller.documents[0], controller.documents[1]);
    EXPECT_EQ(controller.documents[2], controller.documents[3]);
    EXPECT_NE(controller.documents[1], controller.documents[2]);
}

TEST_F(PageHostTest, ElementsAreFoundByNameThenIdIgnoringCaseAsTheDocumentChanges) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    // The answer is the tag name, a colon and the data-k mark, such as "B:name". An element
    // without the mark gives "INPUT:", and no element at all gives "none".
    const auto found = [&](const char* name) {
        return driver.Evaluate(std::string("(function(){const e = __vx.find('") + name +
                               "'); return e ? e.tagName + ':' + (e.getAttribute('data-k') || '') : 'none';})()");
    };
    // A page script adds elements, renames one and removes one between
    // look-ups: every look-up sees the document as it is now.
    const struct {
        const char* script;  // run in the page before the look-up
        const char* name;
        const char* expected;
    } steps[] = {
        {"", "NOTE", "INPUT:"},
        {"", "Shown", "SPAN:"},
        {"", "nothing", "none"},
        // A name beats an id that comes earlier in the document.
        {"const a = document.createElement('p'); a.id = 'Twin'; a.setAttribute('data-k', 'id');"
         "document.body.prepend(a); const b = document.createElement('b'); b.setAttribute('name', 'twin');"
         "b.setAttribute('data-k', 'name'); document.body.append(b);",
         "TWIN", "B:name"},
        // The first of two equal names in document order.
        {"const c = document.createElement('i'); c.setAttribute('name', 'TWIN'); c.setAttribute('data-k', 'first');"
         "document.body.prepend(c);",
         "twin", "I:first"},
        {"document.querySelector('[data-k=first]').remove();", "twin", "B:name"},
        {"document.querySelector('[data-k=name]').setAttribute('name', 'other');", "twin", "P:id"},
        {"", "OTHER", "B:name"},
        {"document.querySelector('[data-k=id]').id = 'gone';", "twin", "none"},
    };
    // The steps build on one another and must keep their order. For "twin" the P matches by id and
    // the B by name, so B wins; a second named element put in front wins next; removing it brings
    // back B; renaming B leaves the id of P; changing that id leaves nothing.
    for (const auto& step : steps) {
        // The function around the script keeps its constants out of the page's global scope. The
        // returned 'ok' gives the assertion a result to see; an empty script is skipped.
        if (*step.script) ASSERT_TRUE(driver.Evaluate(std::string("(function(){") + step.script + " return 'ok';})()"));
        EXPECT_EQ(found(step.name), step.expected) << step.script << " / " << step.name;
    }
    // A write batch that adds an element finds it at its next write.
    ASSERT_TRUE(driver.Evaluate("String(__vx.apply([['html', 'shown', 'any', '<em name=\"fresh\">x</em>'],"
                                "['text', 'FRESH', 'any', 'written']]))"));
    // This asks the document itself and not the look-up under test, so it confirms that the write
    // addressed to 'FRESH' reached the element named 'fresh'.
    EXPECT_EQ(driver.Evaluate("document.getElementsByName('fresh')[0].textContent"), "written");
    // Text written over it removes the named element it held: no longer found.
    ASSERT_TRUE(driver.Evaluate("String(__vx.apply([['text', 'shown', 'any', 'plain']]))"));
    EXPECT_EQ(found("fresh"), "none");
    // Options without names added to a list leave the index as it is, and
    // one with a name is found.
    ASSERT_TRUE(driver.Evaluate("String(__vx.apply([['append', 'tagged', 'select', 'a', '1'],"
                                "['append', 'tagged', 'select', 'b', '2', 'name', 'namedOption']]))"));
    EXPECT_EQ(found("NamedOption"), "OPTION:");
    EXPECT_EQ(found("note"), "INPUT:");
}

TEST_F(PageHostTest, TextFromTheDatabaseIsShownAsTextAndRunsNothing) {
    // The text tries two ways in: as markup, where the failed picture would run its handler and
    // change the title, and as part of a quoted script string, where the quote would end the
    // string and let the alert run.
    const std::string hostile = "<img src=x onerror=\"document.title='owned'\">\"; alert(1); \"";
    ASSERT_TRUE(controller.Execute("update UserDB set UserName = ? where ID = 4", {hostile}));
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    const auto users = driver.Options("AllUserCtrl");
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 3u);
    // The list reads Default User, user 4, user 2, so index 1 is the user renamed above.
    EXPECT_EQ((*users)[1].first, UserOptionText(hostile, false));
    EXPECT_NE(driver.Evaluate("document.title"), "owned");
    EXPECT_FALSE(boxes.Next());
    EXPECT_FALSE(boxes.NextAlert());  // no alert ran
}

TEST_F(PageHostTest, SharedScriptsBehaveInTheRealEngine) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    // Some results are less obvious. '10.567' with one decimal gives 10.5, so digits are cut off
    // and not rounded to 10.6; a negative limit becomes 0; an empty text counts as all digits.
    const std::pair<const char*, const char*> cases[] = {
        {"GetLimString('2.71828')", "2.718"},
        {"get_float('10.567', 1)", "10.5"},
        {"GetLimString('1234')", "1234"},
        {"GetLimString('-3')", "0"},
        {"String(isAllDigits(''))", "true"},
        {"String(isSpecialChar('~'))", "true"},
        {"String(isSpecialChar('a'))", "false"},
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(driver.Evaluate(script), expected) << script;
}

TEST_F(PageHostTest, FrameScriptsWorkWithRealEventsInTheRealEngine) {
    // The user is added before the page is opened, because the list is filled during the page
    // load.
    ASSERT_TRUE(controller.Execute("INSERT INTO UserDB (ID, UserName, HandheldUID, Attribute) VALUES (6, 'Annette', 0, 78)"));
    ASSERT_EQ(driver.Open("pages/frame_test.htm"), "");
    // The user list reads Default User, Annette, Bo, Ann. Each key writes the
    // first option in list order that starts with the text into the field;
    // once the text names an option in another case it stays as it is:
    // "A" -> "Annette", "AN" -> "Annette", "AnN" names "Ann" and stays.
    ASSERT_EQ(driver.Type("pfcombotxt_text", "An"), "");
    EXPECT_EQ(driver.Value("pfcombotxt_text"), "Annette");
    ASSERT_EQ(driver.Type("pfcombotxt_text", "ANN"), "");
    EXPECT_EQ(driver.Value("pfcombotxt_text"), "AnN");
    EXPECT_EQ(driver.Value("save_move"), "1");

    // From 31 March to February of a leap year: 29 days, day 31 not kept.
    ASSERT_EQ(driver.Choose("year", "2004"), "");
    // March is chosen before the day, since the list must offer a 31 to choose. The year 2004
    // divides by 4 and is no century year, so the later change to February leaves 29 days.
    ASSERT_EQ(driver.Choose("month", "3"), "");
    ASSERT_EQ(driver.Choose("cday", "31"), "");
    ASSERT_EQ(driver.Choose("month", "2"), "");
    const auto days = driver.Options("cday");
    ASSERT_TRUE(days);
    EXPECT_EQ(days->size(), 29u);
    EXPECT_NE(driver.Selected("cday"), "31");
    const auto months = driver.Options("month");
    ASSERT_TRUE(months);
    ASSERT_EQ(months->size(), 12u);
    EXPECT_EQ(months->front(), (std::pair<std::string, std::string>{"Jan", "1"}));
    EXPECT_EQ(months->back(), (std::pair<std::string, std::string>{"Dec", "12"}));

    // A day outside the programme is refused through the page's message relay.
    ASSERT_EQ(driver.Type("day", "99"), "");
    const auto box = boxes.Next();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "\nEnter day from 1 to 84.");
    EXPECT_EQ(box->Icon(), platform::MB_ICONERROR);
    // The refused 99 does not stay in the field: it goes back to 1, the lowest day the message
    // allows.
    EXPECT_EQ(driver.Value("day"), "1");
}

TEST_F(PageHostTest, PicturesOfTheWorkingFolderShowTheirLatestContent) {
    // The width tells the stored versions apart: the page's naturalWidth shows which one was
    // really loaded.
    const auto store = [&](int width) {
        GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, 10);
        gdk_pixbuf_fill(picture, 0x336699ff);
        ASSERT_TRUE(gdk_pixbuf_save(picture, (ws.Folder() / "images" / "photo.png").c_str(), "png", nullptr, nullptr));
        g_object_unref(picture);
    };
    const auto shownWidth = [&] {
        // Loading needs the main loop, so it is turned without blocking for up to 100 rounds with
        // a pause of 10 ms. A picture that failed also counts as complete and then has the width
        // 0.
        for (int i = 0; i < 100; ++i) {
            const auto complete = driver.Evaluate("String(document.getElementById('photo').complete)");
            if (complete == "true") break;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(10000);
        }
        return driver.Evaluate("String(document.getElementById('photo').naturalWidth)");
    };
    store(40);
    ASSERT_EQ(driver.Open("pagehost/pages/picture.htm"), "");
    EXPECT_EQ(shownWidth(), "40");
    store(70);  // stored again under the same name
    ASSERT_EQ(driver.Open("pagehost/pages/picture.htm"), "");
    EXPECT_EQ(shownWidth(), "70");
    // Only plain names inside images/ are served: a picture one folder up is not.
    std::filesystem::copy_file(ws.Folder() / "images" / "photo.png", ws.Folder() / "outside.png");
    // The file does exist one folder up, so a width of 0 means refusal and not a missing file. The
    // slash is written as %2F so that the browser does not resolve the two dots itself before it
    // asks the host.
    ASSERT_TRUE(driver.Evaluate("document.getElementById('photo').src = 'res://images/..%2Foutside.png'; 'ok'"));
    EXPECT_EQ(shownWidth(), "0");
}

namespace {
// A JPEG of one colour, with an EXIF orientation when one is given.
void StoreJpeg(const std::filesystem::path& file, int width, int height, int orientation = 0) {
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0x993366ff);
    gchar* buffer = nullptr;
    gsize length = 0;
    // A failed assertion here leaves only this function, not the test that called it. The buffer
    // belongs to the caller, so it is copied and then released with g_free.
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(picture, &buffer, &length, "jpeg", nullptr, nullptr));
    g_object_unref(picture);
    std::string bytes(buffer, length);
    g_free(buffer);
    if (orientation) {
        // APP1: "Exif\0\0", a little-endian TIFF header and one IFD entry (0x0112, SHORT).
        const std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
        // The lengths are given because the strings contain zero bytes. The 24 bytes end where the
        // entry's value begins; the orientation and three zeros fill its four bytes, and four more
        // zeros say that no further directory follows, 32 bytes in all.
        std::string entry = exif + std::string(1, static_cast<char>(orientation)) + std::string("\0\0\0\0\0\0", 7);
        const std::size_t segment = entry.size() + 2;
        // The segment length counts its own two bytes but not the marker: 32 + 2 = 34, stored as
        // 00 22, high byte first although the TIFF data inside is little-endian. Position 2 is
        // just after the start-of-image marker.
        bytes.insert(2, std::string("\xFF\xE1", 2) + static_cast<char>(segment >> 8) + static_cast<char>(segment & 0xFF) +
                            entry);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(file, std::ios::binary) << bytes;
}
}  // namespace

TEST_F(PageHostTest, PhotosAskedAtTheSizeShownComeAtThatSizeUpright) {
    const auto images = ws.Folder() / "images";
    StoreJpeg(images / "photo.jpg", 800, 600);
    StoreJpeg(images / "turned.jpg", 800, 600, 6);  // a quarter turn: upright 600 x 800
    // A header claiming 65535 x 65535 in a file of a few bytes is never decoded.
    std::ofstream(images / "liar.jpg", std::ios::binary)
        << std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\xFF\xFF\xFF\xFF\x01\x01\x11\x00\xFF\xD9", 17);
    ASSERT_EQ(driver.Open("pagehost/pages/picture.htm"), "");
    // Gives the natural size as "width x height" without spaces; a picture that cannot be loaded
    // gives "0x0". A script that returns nothing gives "?", which matches no expected size.
    const auto shown = [&](const std::string& address) {
        EXPECT_TRUE(driver.Evaluate("document.getElementById('photo').src = '" + address + "'; 'ok'"));
        for (int i = 0; i < 200; ++i) {
            if (driver.Evaluate("String(document.getElementById('photo').complete)") == "true") break;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(10000);
        }
        return driver.Evaluate("(function(){const p = document.getElementById('photo');"
                               "return p.naturalWidth + 'x' + p.naturalHeight;})()")
            .value_or("?");
    };
    const struct {
        const char* address;
        const char* size;
    } cases[] = {
        {"res://images/photo.jpg", "800x600"},
        {"res://images/160x120/photo.jpg", "160x120"},
        {"res://images/160x120/photo.jpg", "160x120"},  // again, as kept
        {"res://images/160x160/photo.jpg", "160x120"},  // the longer side shown bounds the picture
        {"res://images/90x120/turned.jpg", "90x120"},
        {"res://images/1600x1200/photo.jpg", "800x600"},  // no larger than the photo is
        {"res://images/0x120/photo.jpg", "0x0"},
        {"res://images/5000x120/photo.jpg", "0x0"},
        {"res://images/160x120/..%2Foutside.jpg", "0x0"},
        {"res://images/160x120/missing.jpg", "0x0"},
        {"res://images/160x120/liar.jpg", "0x0"},
    };
    // The expected sizes keep the proportions. For 160x160 the 800 x 600 photo is scaled by 160 /
    // 800 to 160 x 120; the turned one is 600 x 800 upright and is scaled by 120 / 800 to 90 x
    // 120.
    for (const auto& c : cases) EXPECT_EQ(shown(c.address), c.size) << c.address;
    // Stored again under the same name: the small copy is made again.
    StoreJpeg(images / "photo.jpg", 600, 800);
    // The new photo is 600 x 800, so the factor 160 / 800 gives 120 x 160. The copy kept from
    // before would still show 160 x 120.
    EXPECT_EQ(shown("res://images/160x160/photo.jpg"), "120x160");
}

TEST_F(PageHostTest, AFailedPageProcessBringsTheHomePageBack) {
    ASSERT_EQ(driver.Open("pagehost/pages/hosttest.htm"), "");
    webkit_web_view_terminate_web_process(view_->WebView());
    ASSERT_TRUE(driver.WaitIdle());
    EXPECT_EQ(view_->CurrentForm(), "start");
    // SetUp added three users, so the 3 shows that the home page was filled with data again and
    // not merely loaded.
    EXPECT_EQ(driver.Text("userNos"), "3");
}

// Answers the print dialog with Cancel as soon as it shows.
gboolean CancelPrintDialog(gpointer data) {
    // This runs as a timeout source, so it is called from whichever main loop is turning,
    // including one that the dialog runs itself.
    GList* windows = gtk_window_list_toplevels();
    bool answered = false;
    for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
            g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), "Print") == 0) {
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
            answered = true;
        }
    }
    g_list_free(windows);
    // As long as the dialog has not been found the source stays and tries again at the next
    // interval. After the answer it sets the caller's flag and removes itself.
    if (!answered) return G_SOURCE_CONTINUE;
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

TEST_F(PageHostTest, PrintingHidesTheMenuBarAndTheDayUntilTheDialogIsClosed) {
    ASSERT_EQ(driver.Open("pagehost/pages/printtest.htm"), "");
    // The view is shared with other tests, so the print counters are compared with their values at
    // the start and not with fixed numbers.
    const int requested = view_->PrintsRequested();
    const int ended = view_->PrintsEnded();
    bool cancelled = false;
    const guint source = g_timeout_add(50, CancelPrintDialog, &cancelled);
    ASSERT_EQ(driver.Click("print_menu"), "");
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!cancelled && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    // After a successful cancel the source has already removed itself, and GLib complains about
    // removing an unknown one. Otherwise it must go before the assertion below leaves the test,
    // because it holds the address of the local flag.
    if (!cancelled) g_source_remove(source);
    ASSERT_TRUE(cancelled) << "no print dialog appeared";
    ASSERT_TRUE(driver.WaitIdle());
    EXPECT_EQ(view_->PrintsRequested(), requested + 1);
    EXPECT_EQ(view_->PrintsEnded(), ended + 1);
    EXPECT_EQ(driver.Visible("MenuBarTD"), true);
    EXPECT_EQ(driver.Visible("DaySelectBox"), true);
    EXPECT_EQ(driver.Text("DayDiv"), "");
    // A cancelled dialog prints nothing: the page saw no print events.
    EXPECT_EQ(driver.Evaluate("seen.join('|')"), "");

    // Printed to a file: the page is printed without its menu bar and day
    // selector and with the day, and shows them again afterwards.
    const auto file = std::filesystem::path(ws.Root()) / "printed.pdf";
    view_->PrintNextToFile(file);
    ASSERT_EQ(driver.Evaluate("seen = []; print_report(); 'asked'"), "asked");
    const gint64 printing = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    // The wait ends when the print has finished, when an error has been noted, or after 20
    // seconds. The error text is checked first afterwards, so that a failure shows its reason.
    while (view_->PrintsEnded() == ended + 1 && view_->LastPrintError().empty() && g_get_monotonic_time() < printing)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(view_->LastPrintError(), "");
    EXPECT_EQ(view_->PrintsEnded(), ended + 2);
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    ASSERT_TRUE(driver.WaitIdle());
    EXPECT_EQ(driver.Visible("MenuBarTD"), true);
    // Both events record the same state, so the page still has its printing form when the second
    // one comes. The menu bar is visible again only after that.
    EXPECT_EQ(driver.Evaluate("seen.join('|')"), "before:none:none:8|after:none:none:8");
}

TEST(KeyboardFilter, OnlyEditingShortcutsReachThePage) {
    struct Case {
        unsigned keyval;
        bool control;
        bool swallowed;
    } cases[] = {
        {GDK_KEY_Escape, false, true}, {GDK_KEY_p, true, true},  {GDK_KEY_n, true, true},
        {GDK_KEY_c, true, false},      {GDK_KEY_V, true, false}, {GDK_KEY_x, true, false},
        {GDK_KEY_z, true, false},      {GDK_KEY_a, false, false}, {GDK_KEY_Tab, false, false},
        {GDK_KEY_Delete, false, false},
    };
    // The filter is called directly with a key and the state of Control, so no window or page is
    // needed. The capital V shows that copying and pasting keys pass in upper case too.
    for (const auto& c : cases)
        EXPECT_EQ(IsKeySwallowed(c.keyval, c.control), c.swallowed) << gdk_keyval_name(c.keyval) << c.control;
}

TEST_F(PageHostTest, ZoomIsMediumWhileShownAndTheUsersSizeComesBack) {
    auto& registry = platform::Registry::Current();
    registry.CreateKey("Software\\Microsoft\\Internet Explorer\\Zoom");
    // The stored size 4 differs from the medium value 2 expected below, so the test can tell the
    // user's setting from the one used while the view is shown.
    registry.WriteDword("Software\\Microsoft\\Internet Explorer\\Zoom", "TextSize", 4);
    {
        CExSetupView second;
        vexlo::testing::PageDriver secondDriver(second);
        ASSERT_EQ(secondDriver.Open("start.htm"), "");
        EXPECT_EQ(second.GetZoom(), 2);
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(second.WebView()), 1.0);
    }
    // The block above has destroyed the second view by now, so this reads what remains after its
    // whole life: the user's 4, not the 2 it used.
    EXPECT_EQ(registry.ReadDword("Software\\Microsoft\\Internet Explorer\\Zoom", "TextSize"), 4u);
}

}  // namespace
}  // namespace vexlo
