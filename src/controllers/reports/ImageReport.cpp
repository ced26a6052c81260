/*
 * Pages through one user's measurement photos, four slots at a time. A page load, a user choice or
 * a data change reads the user's measurements into memory, and a single routine then fills the
 * slots from a given row, skipping rows without a usable photo. Paging works on row positions: a
 * stack of page starts leads back, and the position after the last photo shown leads on. Those
 * positions hold only for the rows last read, so each new read is followed by a reset to row 0.
 * Photo sizes are cached across pages because finding one may need a full decode.
 */
#include "ImageReport.h"

#include <algorithm>

#include "ReportText.h"
#include "codecs.h"
#include "image.h"
#include "picture_size.h"
#include "controllers/logs/DayLists.h"
#include "controllers/tracking/MeasureImage.h"
#include "controllers/tracking/TrackingPage.h"
#include "data/ProcessState.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PictureServer.h"
#include "pagehost/ScriptText.h"
#include "platform/MainWindow.h"

namespace fs = std::filesystem;

namespace vexlo {

namespace {
constexpr const char* kUserList = "AllUserCtrl";
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 350;

std::string Slot(const char* element, int k) { return element + std::to_string(k); }
}  // namespace

CImageReport::CImageReport() : CQuenbyDB("MeasurementDB", " where UserID = 0 order by date") {}

// Tries the full box height first and falls back to the full width when the result is too wide. A
// 3000 x 4000 picture gives 262 x 350. For 4000 x 3000 the first width is 466, over 400, so the
// height becomes 140000 / 466 = 300 and the result is 400 x 300. A size with a zero or negative
// side gives 0 x 0.
CImageReport::Size CImageReport::FitPhoto(Size picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    std::int64_t width = std::int64_t{kBoxHeight} * picture.width / picture.height;
    std::int64_t height = kBoxHeight;
    if (width > kBoxWidth) {
        height = std::int64_t{kBoxWidth} * kBoxHeight / width;
        width = kBoxWidth;
    }
    // A picture far wider or taller than the box keeps a side of one pixel.
    return {static_cast<int>(std::max<std::int64_t>(width, 1)), static_cast<int>(std::max<std::int64_t>(height, 1))};
}

void CImageReport::FillUserSelector(PageDocument* doc) {
    FillKnownUserSelector(doc, false);
}

// --- page events -------------------------------------------------------------------

void CImageReport::OnPageLoad(PageDocument*, PageDocument* doc) {
    if (!doc) return;
    // Filled at the page's first readiness change, not again at the second.
    if (pageLoaded_ && ++readinessSinceLoad_ < 2) return;
    // With the count back at zero, the next readiness change is passed over; one after that, with
    // no unload between, fills the page again.
    pageLoaded_ = true;
    readinessSinceLoad_ = 0;
    Reload(*doc);
}

void CImageReport::OnBeforeUnload(PageElement*, PageDocument*, int) { pageLoaded_ = false; }

void CImageReport::OnSelectChange(PageElement* element, PageDocument* doc) {
    if (!element || !doc || !EqualsNoCase(element->Name(), kUserList)) return;
    const auto chosen = tracking::ParseWhole(doc->GetSelectValue(kUserList));
    // The range is checked before the cast, since 257 would otherwise wrap to user 1. A refused
    // choice puts the list back to the user still shown.
    if (!chosen || *chosen < 1 || *chosen > 255 || !UserExists(static_cast<std::uint8_t>(*chosen))) {
        doc->SetSelectValue(kUserList, std::to_string(userId_));
        return;
    }
    userId_ = *chosen;
    // Reload takes its user from CurrentUserID, so without this the next page load would return to
    // the former user.
    CurrentUserID = static_cast<std::uint8_t>(userId_);
    ReadRows();
    pageStarts_ = {0};
    FillPage(*doc, 0);
}

void CImageReport::OnNextPage(PageElement*, PageDocument* doc) {
    // Only from a full page, and only when a further photo exists: the last
    // page stays as it is.
    if (!doc || !opened_ || shownIds_.size() != kSlots) return;
    // The search starts after the last photo shown and skips rows without one. If row 2 of rows 0
    // to 6 has no photo, the first page shows 0, 1, 3 and 4, and the next starts at row 5 or
    // later.
    const auto next = NextPhotoRow(pageEnd_);
    if (!next) return;
    pageStarts_.push_back(*next);
    FillPage(*doc, *next);
}

void CImageReport::OnPrevPage(PageElement*, PageDocument* doc) {
    if (!doc || !opened_) return;
    // The first start is never popped, so going back from the first page just fills it again.
    if (pageStarts_.size() > 1) pageStarts_.pop_back();
    FillPage(*doc, pageStarts_.empty() ? 0 : pageStarts_.back());
}

void CImageReport::OnBackupModeChanged(PageElement*, PageDocument* doc) {
    if (!doc) return;
    if (userId_ < 1 || userId_ > 255 || !UserExists(static_cast<std::uint8_t>(userId_)))
        CurrentUserID = SmallestUserId();
    // The photo folder may hold other pictures under the same names now.
    known_.clear();
    Reload(*doc);
}

// --- the album -----------------------------------------------------------------------

void CImageReport::Reload(PageDocument& doc) {
    platform::SetMainWindowTitle(" Photo Comparison Report - Vexlo");
    if (CurrentUserID == 0 || !UserExists(CurrentUserID)) CurrentUserID = SmallestUserId();
    userId_ = CurrentUserID;
    FillUserSelector(&doc);
    doc.SetSelectValue(kUserList, std::to_string(userId_));
    ReadRows();
    pageStarts_ = {0};
    FillPage(doc, 0);
}

void CImageReport::ReadRows() {
    rows_.clear();
    const auto rows = Session().Query(
        "select date, id, chest, waist, hips, weight from MeasurementDB where UserID = ? order by date, id",
        {std::int64_t{userId_}});
    // A user without measurements still counts as opened; without a connection both paging
    // handlers do nothing.
    opened_ = Session().IsConnected();
    rows_.reserve(rows.size());
    for (const Record& r : rows) {
        Row row;
        row.date = logs::ReadDate(AsText(r.At(0)));
        // An id that cannot be read becomes 0, which PhotoSize refuses, so such a row never takes
        // a slot.
        row.id = static_cast<int>(AsInt(r.At(1)).value_or(0));
        row.chest = AsDouble(r.At(2)).value_or(0.0);
        row.waist = AsDouble(r.At(3)).value_or(0.0);
        row.hips = AsDouble(r.At(4)).value_or(0.0);
        row.weight = AsDouble(r.At(5)).value_or(0.0);
        rows_.push_back(row);
    }
}

std::optional<CImageReport::Size> CImageReport::PhotoSize(int id) {
    // Photo files are named after the measurement's id alone.
    if (id <= 0 || id > 32767) return std::nullopt;
    // The stored file, or a cached copy of a photo kept in the database
    // (which the page's "res://images/" then shows).
    const auto local = photos::PhotoFile(*this, id, 0);
    const fs::path file = local.value_or(photos::ImagesFolder() / photos::PhotoFileName(id, 0));
    std::error_code ec;
    if (!local || !fs::is_regular_file(file, ec)) {
        // The path is worked out even when no photo was found, so that a remembered size for it
        // can be dropped here.
        known_.erase(file);
        return std::nullopt;
    }
    const auto bytes = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    if (const auto it = known_.find(file); it != known_.end() && it->second.bytes == bytes && it->second.written == written)
        return it->second.size;
    // A failed read is remembered as well, so an undecodable file is not decoded again until its
    // length or write time changes.
    known_[file] = {bytes, written, ReadPhotoSize(file)};
    return known_[file].size;
}

std::optional<CImageReport::Size> CImageReport::ReadPhotoSize(const fs::path& file) {
    // A JPEG photo's size is in its header: four 12-megapixel photos are not
    // decoded to lay out one album page. A header that claims more than a
    // decode accepts leaves the photo out, as the decode would.
    if (imagekit::format_from_extension(file) == imagekit::Format::Jpeg)
        if (const auto header = imagekit::read_jpeg_header_size(file)) {
            // The product is taken in 64 bits because two large header values could overflow an
            // int.
            if (std::int64_t{header->width} * header->height > imagekit::kMaxPixels) return std::nullopt;
            return Size{header->width, header->height};
        }
    // Other formats come here, and so does a JPEG whose header size could not be read.
    if (const auto picture = imagekit::load(file); picture && picture->width() > 0 && picture->height() > 0)
        return Size{picture->width(), picture->height()};
    return std::nullopt;
}

std::optional<size_t> CImageReport::NextPhotoRow(size_t from) {
    for (size_t i = from; i < rows_.size(); ++i)
        if (PhotoSize(rows_[i].id)) return i;
    return std::nullopt;
}

void CImageReport::FillPage(PageDocument& doc, size_t start) {
    shownIds_.clear();
    // Stays at the start when no photo is found; otherwise it moves only past rows that were
    // shown.
    pageEnd_ = start;
    for (size_t i = start; i < rows_.size() && shownIds_.size() < kSlots; ++i) {
        const Row& row = rows_[i];
        const auto size = PhotoSize(row.id);
        if (!size) continue;
        const int k = static_cast<int>(shownIds_.size()) + 1;
        const Size shown = FitPhoto(*size);
        const std::string image = Slot("img", k);
        doc.Write("attr", ElementRef{image}, "any", {"width", std::to_string(shown.width)});
        doc.Write("attr", ElementRef{image}, "any", {"height", std::to_string(shown.height)});
        // Served at the size shown: the page decodes no full-size photo.
        doc.Write("attr", ElementRef{image}, "any",
                  {"src", PictureAddress(photos::PhotoFileName(row.id, 0), shown.width, shown.height)});
        // An earlier, shorter page may have hidden this slot.
        doc.SetVisibility(image, "visible");
        doc.SetElementText(image + "div", row.date ? reports::ShortReportDate(*row.date) : "");
        doc.SetElementText(Slot("chest", k), FormatC("Chest: %lf", row.chest));
        doc.SetElementText(Slot("waist", k), FormatC("Waist: %lf", row.waist));
        doc.SetElementText(Slot("weight", k), FormatC("Weight: %lf", row.weight));
        doc.SetElementText(Slot("hips", k), FormatC("Hips: %lf", row.hips));
        shownIds_.push_back(row.id);
        pageEnd_ = i + 1;
    }
    // Clears what an earlier page left behind: with two photos shown, slots 3 and 4 are emptied.
    for (int k = static_cast<int>(shownIds_.size()) + 1; k <= kSlots; ++k) {
        const std::string image = Slot("img", k);
        doc.Write("attr", ElementRef{image}, "any", {"src", ""});
        doc.SetVisibility(image, "hidden");
        doc.SetElementText(image + "div", "");
        for (const char* text : {"chest", "waist", "weight", "hips"}) doc.SetElementText(Slot(text, k), "");
    }
}

}  // namespace vexlo
