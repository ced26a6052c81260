// The setup pages and the new-cycle page on a page in memory: a page just
// loaded is filled at its first readiness change without one read of the
// page (a read waits for the loading page), the second readiness change of
// the same document leaves it as it is, and the next document is filled again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controllers/cycles/NewCycle.h"
#include "controllers/setup/ExSetupDb.h"
#include "controllers/setup/MealsDB.h"
#include "controllers/setup/UserDB.h"
#include "data/DataSource.h"
#include "data/ProcessState.h"
#include "data/TestWorkspace.h"
#include "platform/MessageBox.h"
#include "support/FakePage.h"

namespace vexlo {
namespace {

using testing::FakePage;

// The elements of each page the controllers fill (a select for every list).
void AddPage(FakePage& page, const std::vector<std::pair<const char*, const char*>>& elements) {
    for (const auto& [name, kind] : elements) page.Add(name, kind);
}

const std::vector<std::pair<const char*, const char*>> kSetupCommon = {
    {"pfcombotxt_text", "text"}, {"AllUserCtrl", "select"}, {"save_move", "hidden"}, {"error_found", "hidden"},
    {"First", "image"},          {"Prev", "image"},         {"Next", "image"},       {"Last", "image"}};

struct PageCase {
    const char* what;
    std::function<std::unique_ptr<CQuenbyDB>()> make;
    std::vector<std::pair<const char*, const char*>> elements;
    const char* filledList;  // a list the load fills
    size_t options;          // with this many options
};

class LoadOnce : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) -> std::optional<int> { return platform::IDOK; });
        CQuenbyDB::PrepareProcess();
        DbSession db;
        ASSERT_TRUE(db.Execute("INSERT INTO UserDB VALUES (1, 'Anna', 'fit', 0, 78), (2, 'Bob', '', 0, 78)"));
        ASSERT_TRUE(db.Execute("INSERT INTO UserMoreInfoDB VALUES (1, '1980-02-11', 1, 0, 78)"));
        CurrentUserID = 1;
    }
    void TearDown() override { platform::SetMessageBoxHook(nullptr); }

    testing::TestWorkspace workspace;
};

TEST_F(LoadOnce, ANewPageIsFilledAtItsFirstReadinessChangeWithoutReadingIt) {
    auto common = [](std::vector<std::pair<const char*, const char*>> more) {
        more.insert(more.end(), kSetupCommon.begin(), kSetupCommon.end());
        return more;
    };
    const PageCase cases[] = {
        {"user setup", [] { return std::make_unique<CUserDB>(); },
         common({{"user_goal", "textarea"}, {"new_user", "hidden"}, {"edited_name", "hidden"}, {"gender", "select"},
                 {"month", "select"}, {"cday", "select"}, {"year", "select"}}),
         "AllUserCtrl", 2},
        {"exercise setup", [] { return std::make_unique<CExSetupDb>(); },
         common({{"ExGroup", "select"}, {"ExMuscle", "select"}, {"ExHelp", "textarea"}}), nullptr, 0},
        {"meal setup", [] { return std::make_unique<CMealsDB>(); },
         common({{"type", "select"}, {"note", "textarea"}, {"blnUSDA", "hidden"}, {"usda_category", "select"},
                 {"usdacoll", "select"}, {"calories", "text"}}),
         nullptr, 0},
        {"new cycle", [] { return std::make_unique<CNewCycle>(); },
         {{"Working_mode", "div"}, {"AllUserCtrl", "select"}, {"backup", "select"}, {"View", "button"},
          {"CreateNewCycle", "button"}},
         "AllUserCtrl", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = c.make();
        FakePage page;
        AddPage(page, c.elements);
        page.BeginDocument();
        controller->OnPageLoad(&page, &page);
        EXPECT_EQ(page.reads, 0);
        EXPECT_FALSE(page.writes.empty());
        if (c.filledList) EXPECT_EQ(page.OptionValues(c.filledList).size(), c.options);
        // "complete" of the same document: nothing more.
        const size_t written = page.writes.size();
        controller->OnPageLoad(&page, &page);
        EXPECT_EQ(page.writes.size(), written);
        EXPECT_EQ(page.reads, 0);
        // The next page loaded is filled again.
        page.BeginDocument();
        controller->OnPageLoad(&page, &page);
        EXPECT_GT(page.writes.size(), written);
    }
}

TEST_F(LoadOnce, TheUserPageFillsTheBirthDaysOfTheStoredMonthWithoutAskingThePage) {
    CUserDB users;
    FakePage page;
    AddPage(page, {{"pfcombotxt_text", "text"}, {"AllUserCtrl", "select"}, {"user_goal", "textarea"},
                   {"new_user", "hidden"}, {"edited_name", "hidden"}, {"gender", "select"}, {"month", "select"},
                   {"cday", "select"}, {"year", "select"}, {"save_move", "hidden"}});
    page.BeginDocument();
    users.OnPageLoad(&page, &page);
    EXPECT_EQ(page.reads, 0);
    EXPECT_EQ(page.OptionValues("cday").size(), 29u);  // February 1980
    EXPECT_EQ(page.Find("pfcombotxt_text")->value, "Anna");
}

}  // namespace
}  // namespace vexlo
