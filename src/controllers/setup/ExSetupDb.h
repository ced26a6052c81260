#pragma once
// The exercise page (form "ExSetup"): the catalogue of upper-body and
// lower-body exercises by muscle and of aerobic exercises, shared by all
// users. Exercises are added and edited here, never deleted.
#include <string>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"

namespace vexlo {

class CExSetupDb : public CQuenbyDB {
public:
    CExSetupDb();

    void ShowRecord(PageDocument* doc) override;
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnAdd(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;

    static constexpr int kAerobics = 2;
    static constexpr std::size_t kMaxName = 100;
    static constexpr std::size_t kMaxNote = 4096;

    // " where ExGroup = <group>  and ExMuscle = <muscle>" (no muscle for aerobics).
    static std::string FilterClause(int group, int muscle);

private:
    // A save from the Save button follows the page's own name check; one that
    // answers the question about unsaved changes does not.
    enum class SaveOrigin { SaveButton, Question };

    // The page again with the group and muscle its lists show (data set changed).
    void LoadPage(PageDocument& doc);
    // The exercises of group_ and muscle_, the first of them shown.
    void ShowPage(PageDocument& doc);
    bool SaveExercise(PageDocument& doc, SaveOrigin origin);
    // Group and muscle as the page's lists show them (muscle 0 for aerobics).
    void ReadGroupAndMuscle(PageDocument& doc);
    void FillMuscleList(PageDocument& doc, int group);
    void FillExerciseList(PageDocument& doc);
    void OpenFiltered(PageDocument& doc);

    // The group and muscle whose exercises the list and the cursor hold.
    int group_ = 0;
    int muscle_ = 0;
    FirstReadiness firstReadiness_;
};

}  // namespace vexlo
