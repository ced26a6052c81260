#pragma once
// What the catalogue setup pages (exercises, meals) share: the question about
// unsaved changes, the name list of the combo box, the length limits of names
// and notes, and reading numbers the way the pages type them.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Value.h"

namespace vexlo {
class CQuenbyDB;
class PageDocument;
}  // namespace vexlo

namespace vexlo::setup {

// The page elements every setup page has.
inline constexpr const char* kNameField = "pfcombotxt_text";
inline constexpr const char* kNameList = "AllUserCtrl";
inline constexpr const char* kChangedFlag = "save_move";
inline constexpr const char* kPageCheck = "error_found";

// The user's answer to the unsaved-changes question.
enum class SaveAnswer { Unchanged, Yes, No, Cancel };

// When the page marks unsaved changes, asks "Do you want to Save Changes?"
// (Yes, No, Cancel); Unchanged when nothing was edited.
SaveAnswer AskToSaveChanges(PageDocument& doc);

// Leaving the page: when the page marks unsaved changes, asks "Do you want to
// Save Changes" (Yes and No, or Yes, No and Cancel when the host lets the
// user stay) and runs `save` on Yes. The mark is cleared after No or a save
// that succeeded. False when the user chose to stay or the save failed.
bool SaveBeforeLeaving(PageDocument& doc, int allowCancel, const std::function<bool()>& save);

// Answering Yes after a list already switched: puts `shownValue` back into
// the select, runs `save`, then selects the new choice again. When the save
// fails the shown value stays and false is returned, so the edits are kept.
bool SaveWithShownValue(PageDocument& doc, std::string_view select, std::string_view shownValue,
                        const std::function<bool()>& save);
// The same for a choice in the name list, which also replaced the name text:
// the shown item's id and stored name go back for the save (a new item has
// neither, so the list is cleared of a choice and the text stays), then the
// new choice and the text it brought return.
bool SaveWithShownItem(PageDocument& doc, const std::optional<std::string>& shownId,
                       const std::optional<std::string>& shownName, const std::function<bool()>& save);

// Replaces the options of the name list with the rows of `sql` (id, name,
// then one column for each of `attributes`, which the option carries under
// those names); the rows come in descending name order and each goes first,
// so the list reads in ascending order.
void FillNameList(PageDocument& doc, CQuenbyDB& db, std::string_view sql, const std::vector<Value>& params,
                  const std::vector<std::string>& attributes);

// "<what> Too Large - [Max <limit> chrs]"
std::string TooLargeMessage(std::string_view what, std::size_t limit);

// A number typed into a field, taken as the page's own check takes it:
// plain decimal notation (digits with at most one point and an optional
// sign, blanks around it), finite. An empty field is 0; anything else
// ("1e308", "12.5.3", "3abc", "0x1A") is no number, never a part of it.
std::optional<double> FieldNumber(std::string_view text);
// A whole number from a page value, nullopt unless the text is one.
std::optional<int> WholeNumber(std::string_view text);
// A value as shown in the nutrient and weight fields: two decimals.
std::string TwoDecimals(double value);

// True when a row of `table` has this name (`nameColumn`,
// without regard to letter case) and matches `condition` ("col = ? and ..."
// with its parameters).
bool NameTaken(CQuenbyDB& db, std::string_view table, std::string_view nameColumn, std::string_view name,
               std::string_view condition, std::vector<Value> conditionParams);

}  // namespace vexlo::setup
