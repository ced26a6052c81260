#pragma once
// What the body-tracking sheets (physical and vital measurements, sleep)
// share: the number and date texts they show and read, the unit factors,
// the unsaved-changes questions, and the hour arithmetic of the sleep sheet.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ProgramClock.h"

namespace vexlo {
class CQuenbyDB;
class PageDocument;
}  // namespace vexlo

namespace vexlo::tracking {

// Unit factors as the sheets use them (lengths are stored in inches and
// weights in pounds).
inline constexpr double kCentimetresPerInch = 2.54;
inline constexpr double kInchesPerCentimetre = 0.3937;
inline constexpr double kKilogramsPerPound = 0.453592;
inline constexpr double kPoundsPerKilogram = 2.20462;

inline constexpr const char* kSaveQuestion = "Do you want to Save Changes?";
inline constexpr const char* kChangedFlag = "save_move";

// "%.2f" in the C locale; a value that is not finite shows "0.00".
std::string TwoDecimals(double value);
// A decimal number typed into a field: the whole text must be one (blanks
// around it allowed); nullopt for an empty text or junk.
std::optional<double> ParseDecimal(std::string_view text);
// A whole number from a page value, nullopt unless the text is one.
std::optional<int> ParseWhole(std::string_view text);
// The value a 4-byte float column keeps of a number.
double AsStoredFloat(double value);
// The note as stored: an empty note is a single space.
std::string StoredNote(std::string_view note);

// The measurement after `last`: eight days later.
Date NextMeasurementDate(const Date& last);

// The hour (0-23) stored for a 12-hour value: with PM, v + 12 except that
// 12 stays 12; with AM, 0 for 12, else v.
int StoredHour(int hour12, bool pm);
// A stored time "HH:MM[:SS]"; nullopt when it is not one.
std::optional<TimeOfDay> ParseStoredTime(std::string_view text);
std::string StoredTime(const TimeOfDay& time);

// Shows a date in the "month", "year" (the shared year list around the
// date's year) and "cday" selects, rebuilding the day list for the month.
void ShowDate(PageDocument& doc, const Date& date);
// The date the three selects show; nullopt when a part is missing, the year
// is not one of the year list or the day does not exist in the month.
std::optional<Date> ReadDate(PageDocument& doc);

bool HasUnsavedChanges(PageDocument& doc);

// The answer to a save question.
enum class Answer { Yes, No, Cancel };
// "Do you want to Save Changes?" with Yes/No/Cancel (withCancel) or Yes/No.
Answer AskToSave(bool withCancel);

// Makes a 1-based position of the controller's list the current one (leaving
// new-record mode); false when the list has no such position.
bool GoTo(CQuenbyDB& db, int position);
// The position of the row with this ID in a list ordered by ID: the number
// of rows `countSql` counts (a count with a '?' for the user, then one for
// the ID).
int PositionOfId(CQuenbyDB& db, std::string_view countSql, int userId, int id);
// Opens the start page (the shown user has gone).
void OpenStartPage();

// The record-number list and the user list every sheet has.
inline constexpr const char* kNumberList = "MeasureNo";
inline constexpr const char* kUserList = "AllUserCtrl";

// A choice in the record-number or user list of a sheet, taken once unsaved
// changes were dealt with (Yes saves, No discards, Cancel refuses).
struct SheetChoice {
    bool numberChange = false;
    int chosen = 0;
};
// nullopt when the element is neither list or the choice was refused; a
// refused choice (not a number, Cancel, a failed save) puts the list back to
// the shown position or user.
std::optional<SheetChoice> TakeSheetChoice(PageDocument& doc, std::string_view element, int position, int userId,
                                           const std::function<bool()>& save, const std::function<void()>& discard);
}  // namespace vexlo::tracking
