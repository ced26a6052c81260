#pragma once
// Controller of the photo album (form "ImageReport"): the progress photos of
// one user four at a time in date order, each with its date and the chest,
// waist, weight and hips of its measurement. Measurements without a photo,
// or whose photo cannot be decoded, are left out. "<" and ">" page through
// the album one page at a time; ">" on the last page changes nothing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/QuenbyDB.h"
#include "platform/ProgramClock.h"

namespace vexlo {

class CImageReport : public CQuenbyDB {
public:
    static constexpr int kSlots = 4;

    CImageReport();

    void ShowRecord(PageDocument*) override {}
    void OnSave(PageElement*, PageDocument*) override {}
    void OnPageLoad(PageDocument* source, PageDocument* doc) override;
    void OnSelectChange(PageElement* element, PageDocument* doc) override;
    void OnPrevPage(PageElement* element, PageDocument* doc) override;
    void OnNextPage(PageElement* element, PageDocument* doc) override;
    void OnBackupModeChanged(PageElement* element, PageDocument* doc) override;
    void OnBeforeUnload(PageElement* element, PageDocument* doc, int allowCancel) override;

    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // A picture's size fitted into 400 x 350 keeping its shape, in whole pixels.
    static Size FitPhoto(Size picture);

    [[nodiscard]] int PageUser() const { return userId_; }
    // The measurement ids of the photos shown, slot 1 first.
    [[nodiscard]] const std::vector<int>& ShownIds() const { return shownIds_; }

protected:
    void FillUserSelector(PageDocument* doc) override;

private:
    struct Row {
        std::optional<Date> date;
        int id = 0;
        double chest = 0.0, waist = 0.0, hips = 0.0, weight = 0.0;
    };
    // Opens the album of `userId_` and shows its first page.
    void Reload(PageDocument& doc);
    void ReadRows();
    // Shows the photos from row `start` on (at most four) and empties the other slots.
    void FillPage(PageDocument& doc, size_t start);
    // The first row at or after `from` with a photo that can be shown.
    std::optional<size_t> NextPhotoRow(size_t from);
    // The size of a measurement's photo; nullopt when there is no file or it
    // cannot be decoded.
    std::optional<Size> PhotoSize(int id);
    // Read from the header of a JPEG photo, decoded from any other.
    static std::optional<Size> ReadPhotoSize(const std::filesystem::path& file);

    int userId_ = 0;
    bool opened_ = false;
    std::vector<Row> rows_;
    // The first row of every page shown since the first, the current page last.
    std::vector<size_t> pageStarts_;
    // The row after the last one the current page shows.
    size_t pageEnd_ = 0;
    std::vector<int> shownIds_;

    // Photo sizes already read, by file, kept while the file is unchanged.
    struct KnownPhoto {
        std::uintmax_t bytes = 0;
        std::filesystem::file_time_type written;
        std::optional<Size> size;
    };
    std::map<std::filesystem::path, KnownPhoto> known_;

    bool pageLoaded_ = false;
    int readinessSinceLoad_ = 0;
};

}  // namespace vexlo
