/*
 * Empties the user selector and refills it from UserDB with one option for each row whose first
 * column yields a number, returning how many were added.
 */
#include "ReportUsers.h"

#include "data/DbSession.h"
#include "pagehost/PageDocument.h"
#include "platform/Text.h"

namespace vexlo::reports {

int FillReportUsers(DbSession& db, PageDocument& doc) {
    const auto users = db.Query("Select * from UserDB");
    doc.ClearSelect("AllUserCtrl");
    int count = 0;
    for (const Record& user : users) {
        const auto id = AsInt(user.At(0));
        if (!id) continue;
        doc.AddUserOption(CutCharacters(ValidUtf8(AsText(user.At(1))), 50), static_cast<int>(*id), false);
        ++count;
    }
    return count;
}

}  // namespace vexlo::reports
