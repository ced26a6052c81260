#pragma once
// A small modal dialog of texts and check boxes whose OK button is enabled
// only while every check box is ticked (the steps of a guided procedure).
#include <string>
#include <vector>

namespace vexlo::platform {

struct CheckListItem {
    enum class Kind { Text, CheckBox };
    Kind kind = Kind::Text;
    std::string label;
};

struct CheckListDialogSpec {
    std::string title;
    std::vector<CheckListItem> items;
    bool withCancel = false;
};

enum class CheckListAnswer { Ok, Cancel, Closed };

// Shows the dialog modally, owned by the main window.
CheckListAnswer RunCheckListDialog(const CheckListDialogSpec& spec);

}  // namespace vexlo::platform
