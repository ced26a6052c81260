#pragma once
// Controller of the new-cycle page (form "NewCycle"): archives a user's
// finished cycle and starts a new one, lists the archives, and switches the
// program into backup mode on an archive and back to normal mode.
#include <string>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

class CNewCycle : public CQuenbyDB {
public:
    CNewCycle();

    void ShowRecord(PageDocument*) override {}
    void OnSave(PageElement*, PageDocument*) override {}
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnCreateNewCycle(PageElement* element, PageDocument* doc) override;
    void OnView(PageElement* element, PageDocument* doc) override;
    void OnRestore(PageElement* element, PageDocument* doc) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;

    // Creates the new cycle of a user: the questions, the wizard, the
    // archive, the clearing and the package. Fills the page again at the end.
    void CreateNewCycle(int userId, PageDocument* doc);

private:
    // Fills the page: mode, users, archives, and what the mode allows.
    void ShowPage(PageDocument* doc);
    void ViewArchive(const std::string& value, PageDocument* doc);

    FirstReadiness firstReadiness_;
};

// Every page controller connects again to the current data source.
void ReconnectAllControllers();

}  // namespace vexlo
