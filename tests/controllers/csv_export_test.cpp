// The CSV export's quoting, and what a failed export leaves behind: never a
// part of a file under a final name, never a file that looks complete but
// lacks the rows a failed read could not give.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "controllers/reports/CsvExport.h"
#include "data/DbSession.h"
#include "data/TestWorkspace.h"
#include "platform/AtomicFile.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;

TEST(CsvLine, QuotesOnlyTheFieldsThatNeedItAndEndsWithCrLf) {
    struct Case {
        std::vector<std::string> fields;
        std::string line;
    };
    const Case cases[] = {
        {{"plain", "12.5", ""}, "plain,12.5,\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"\""}, "\"\"\"\"\r\n"},
        {{"two\nlines", "cr\ronly", "crlf\r\n"}, "\"two\nlines\",\"cr\ronly\",\"crlf\r\n\"\r\n"},
        {{" blanks kept ", "Zoë 東京"}, " blanks kept ,Zoë 東京\r\n"},
        {{}, "\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(reports::CsvLine(c.fields), c.line);
}

class CsvExportFailures : public ::testing::Test {
protected:
    void SetUp() override {
        CQuenbyDB::PrepareProcess();
        db_ = std::make_unique<DbSession>();
        ASSERT_TRUE(db_->Execute("insert into UserDB values (1, 'Anna', '', 0, 78)"));
        ASSERT_TRUE(db_->Execute("insert into SleepDB values (2, 1, '2026-01-04', '23:05:00', '06:35:00', 7.5, 1, 0, 0, "
                                 "'ok', 0, 'N')"));
        folder_ = workspace_.Root() / "export";
    }
    void TearDown() override { platform::SetWriteRefusalHook({}); }

    // Every file of the folder with its contents.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[entry.path().filename().string()] = text.str();
        }
        return files;
    }

    testing::TestWorkspace workspace_;
    std::unique_ptr<DbSession> db_;
    fs::path folder_;
};

TEST_F(CsvExportFailures, AWriteRefusedPartWayReplacesNoFile) {
    ASSERT_TRUE(reports::ExportCsv(*db_, folder_, std::nullopt).ok);
    const auto before = Files();
    ASSERT_EQ(before.size(), reports::CsvFileKinds().size());
    ASSERT_TRUE(db_->Execute("update UserDB set UserName = 'Changed'"));

    // The fourth file is refused as a full disk refuses it.
    int replacements = 0;
    platform::SetWriteRefusalHook([&](const fs::path&) { return ++replacements == 4 ? ENOSPC : 0; });
    const auto result = reports::ExportCsv(*db_, folder_, std::nullopt);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.written.empty());
    EXPECT_NE(result.error.find("No space left on device"), std::string::npos) << result.error;
    EXPECT_EQ(Files(), before);  // the old files whole, and no temporary left
    EXPECT_NE(reports::DescribeExport(result, folder_).find("No file was written."), std::string::npos);

    platform::SetWriteRefusalHook({});
    ASSERT_TRUE(reports::ExportCsv(*db_, folder_, std::nullopt).ok);
    EXPECT_NE(Files()["users.csv"].find("Changed"), std::string::npos);
}

TEST_F(CsvExportFailures, ATableThatCannotBeReadFailsTheExportInsteadOfWritingItEmpty) {
    ASSERT_TRUE(db_->Execute("drop table SleepDB"));
    const auto result = reports::ExportCsv(*db_, folder_, std::nullopt);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("could not be read"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(folder_ / "users.csv"));
    EXPECT_FALSE(fs::exists(folder_ / "sleep.csv"));
    // The connection is ready for the next work.
    EXPECT_TRUE(db_->Execute("update UserDB set UserName = 'Anna' where ID = 1"));
}

TEST_F(CsvExportFailures, AnUnknownUserWritesNothing) {
    const auto result = reports::ExportCsv(*db_, folder_, 7);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "there is no user with the id 7");
    EXPECT_FALSE(fs::exists(folder_));
}

}  // namespace
}  // namespace vexlo
