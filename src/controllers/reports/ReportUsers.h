#pragma once
// The user selector of the report pages, filled from the database alone:
// a report reads nothing from its page while it loads.
namespace vexlo {
class DbSession;
class PageDocument;
}  // namespace vexlo

namespace vexlo::reports {

// Replaces the options of "AllUserCtrl" with every user (names cut as the
// shared user list cuts them); the number of users put in.
int FillReportUsers(DbSession& db, PageDocument& doc);

}  // namespace vexlo::reports
