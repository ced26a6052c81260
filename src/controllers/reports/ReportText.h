#pragma once
// Texts every report writes the same way: times on a 12-hour clock, dates in
// English whatever the locale, and the message for a day without a record.
#include <string>

#include "platform/ProgramClock.h"

namespace vexlo::reports {

// " 1:05 PM", "12:00 AM": the hour padded to two places, 0 shown as 12.
std::string ReportTime(const TimeOfDay& time);
// "Monday, March 05, 2007".
std::string ReportDate(const Date& date);
// "5 Mar 2007".
std::string ShortReportDate(const Date& date);
// Day of the week, 0 = Sunday.
int Weekday(const Date& date);

// "Not Yet Performed" with the information icon.
void ShowNotYetPerformed();

}  // namespace vexlo::reports
