#pragma once
// Controller of the physical measurement sheet (form "MeasurementSheet",
// table MeasurementDB): one measurement of the page's user at a time, shown
// in the user's units (inches or centimetres, pounds or kilograms) and
// stored in inches and pounds, with its extension row and progress photo.
// A new measurement is written at once and stays provisional until it is
// saved; answering No to the save question removes it with everything
// that belongs to it.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "BMIDB.h"
#include "MeasureImage.h"
#include "data/QuenbyDB.h"
#include "platform/ProgramClock.h"

namespace vexlo {

class CMeasurementDB : public CQuenbyDB {
public:
    // The twelve numbers of a measurement: page fields and their columns, in
    // column order (ten lengths, the weight, the body fat).
    struct FieldColumn {
        const char* field;
        const char* column;
    };
    static const std::array<FieldColumn, 12> kValues;
    static constexpr size_t kWeight = 10;
    static constexpr size_t kFat = 11;
    // The girths of the extension row.
    static constexpr std::array<const char*, 3> kGirths = {"abdominals", "forearm", "wrist"};

    struct Measurement {
        int id = 0;
        Date date;
        std::array<double, 12> values{};  // inches, pounds, percent
        std::string note;
        int userId = 0;
    };

    CMeasurementDB();

    void ShowRecord(PageDocument* doc) override;
    // The page has the user list: filled without asking the page, which
    // would wait until the page has finished loading.
    void FillUserSelector(PageDocument* doc) override { FillKnownUserSelector(doc, false); }
    void OnSave(PageElement* element, PageDocument* doc) override;
    void OnAdd(PageElement* element, PageDocument* doc) override;
    void OnFirst(PageElement* element, PageDocument* doc) override;
    void OnCancel(PageElement* element, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;
    void OnBrowse(PageElement* element, PageDocument* doc) override;
    void OnShow(PageElement* element, PageDocument* doc) override;
    void OnDeleteImage(PageElement* element, PageDocument* doc) override;

    // A stored length (inches) or weight (pounds) as the page shows it.
    static std::string LengthText(double inches, bool centimetres);
    static std::string WeightText(double pounds, bool kilograms);
    // A typed length or weight in the stored unit.
    static double StoredLength(double shown, bool centimetres);
    static double StoredWeight(double shown, bool kilograms);
    // The title shown beside the user for a form of address.
    static const char* GenderTitle(int gender);
    // The extension checks of the file dialog: "" when the name is accepted,
    // else the message.
    static std::string PictureNameProblem(const std::string& fileName);

private:
    void OpenList();
    void ReadUnits();
    void ShowUnits(PageDocument& doc);
    // The measurement at the cursor; `shown`: it is the one the page shows now.
    std::optional<Measurement> Current(bool shown = false);
    void Display(PageDocument& doc, const Measurement& m, bool withExtension);
    // Overlays the page's values on `m`; false when the page's date cannot be stored.
    bool ReadPage(PageDocument& doc, Measurement& m);
    bool Save(PageDocument& doc);
    // Writes a new measurement of defaults dated `date` and shows it as provisional.
    void CreateDefault(PageDocument& doc, const Date& date);
    void DiscardProvisional();
    bool OfferSaveBeforeLeaving(PageDocument& doc);
    void Redisplay(PageDocument& doc);
    void ShowCurrentThumbnail(PageDocument& doc);
    void DropPendingPhoto();
    int CurrentId();

    int userId_ = 0;
    bool centimetres_ = false;  // length unit flag (munit1)
    bool kilograms_ = false;    // weight unit flag (munit2)
    // The id of the measurement written by Add or by opening an empty list
    // and not confirmed yet; 0 when there is none.
    int provisionalId_ = 0;
    bool pendingPhoto_ = false;
    bool skipExtensionOnce_ = false;
    // The extension row the page shows, as read: a save writes it only
    // while it is still so.
    struct ShownExtension {
        int id = 0;
        RowVersion version;
    };
    std::optional<ShownExtension> shownExtension_;
    std::unique_ptr<CMeasureImage> pendingImage_;
    // Every readiness change of a page reaches OnPageLoad; the page is filled once.
    bool pageLoaded_ = false;
    int readinessSinceLoad_ = 0;
};

}  // namespace vexlo
