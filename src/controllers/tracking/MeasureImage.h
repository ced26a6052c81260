#pragma once
// Progress photos of physical measurements. A photo is kept twice: as a
// full-size JPEG "<id><slot>.jpg" in the photo store (data/PhotoFiles.h: the
// working folder's images/, or the database on a shared server), which the
// desktop pages show, and as an 8-bit palette bitmap in MeasBitmapDB, which
// the handheld receives. The desktop writes and deletes slot 0 only, and
// never deletes a photo the handheld knows.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/PhotoFiles.h"
#include "data/Value.h"
#include "handheld_bitmap.h"
#include "image.h"
#include "photo.h"

namespace vexlo {

class CQuenbyDB;
class PageDocument;

// A chosen file made ready to be stored: the full-size JPEG that is kept
// and a picture of it no larger than the handheld bitmap and the thumbnail
// need (a phone's JPEG is decoded at reduced size and kept as the phone
// compressed it, upright, without its location and camera metadata).
class CMeasureImage {
public:
    // Reads a file by its extension (without regard to case): BMP; JPG,
    // JPEG, JPE, JFIF; PNG; TIF, TIFF; TGA; PCX; HEIC, HEIF; WEBP.
    bool Load(const std::filesystem::path& file);
    [[nodiscard]] bool Loaded() const { return loaded_; }
    // Upright, in sRGB, at least the size of the photo's handheld bitmap.
    [[nodiscard]] const imagekit::Image& Picture() const { return photo_.picture; }
    // The upright photo's full size.
    [[nodiscard]] imagekit::Size PhotoSize() const { return photo_.size; }
    // The full-size JPEG the photo is stored as.
    [[nodiscard]] const std::vector<std::uint8_t>& Jpeg() const { return photo_.jpeg; }

private:
    imagekit::Photo photo_;
    bool loaded_ = false;
};

// Storing a chosen picture as the photo of (id, slot) as part of a save: the
// full-size JPEG "<id><slot>.jpg" (CMeasureImage::Jpeg) and the handheld
// bitmap row. Prepare makes the bitmap and writes nothing the pages show; Write runs inside
// the save's transaction and writes the row, then renames the new file into
// place (until then the previous photo is untouched, and a kill leaves it
// whole); after the transaction Committed or RolledBack ends the store (a
// rolled-back store puts the previous photo file back). A failure sets
// Problem() to the reason for the user, or leaves it empty when the user was
// already told ("Image Un Acceptable").
class PhotoStore {
public:
    PhotoStore(const CMeasureImage& image, int slot) : image_(image), slot_(slot) {}

    bool Prepare();
    bool Write(CQuenbyDB& db, int id);
    void Committed();
    void RolledBack();
    [[nodiscard]] const std::string& Problem() const { return problem_; }

private:
    const CMeasureImage& image_;
    int slot_;
    int id_ = 0;
    std::optional<imagekit::HandheldBitmap> bitmap_;
    std::unique_ptr<PhotoFiles> files_;
    std::unique_ptr<PhotoReplacement> replacement_;
    bool nowUpdated_ = false;
    std::string problem_;
};

namespace photos {

// The working folder's images/ folder.
std::filesystem::path ImagesFolder();
// "<id><slot>.jpg".
std::string PhotoFileName(int id, int slot);
// The user's private folder for the picture just chosen (created with mode
// 0700 when missing; a folder of another owner or open to others is not
// used). nullopt when there is none.
std::optional<std::filesystem::path> PrivateFolder();
// The JPEG of the chosen, not yet saved picture.
std::optional<std::filesystem::path> PendingPictureFile();

int PhotoRowCount(CQuenbyDB& db, int id, int slot);
// Whether a row exists for (id, slot), with its stored attribute.
std::optional<Value> PhotoAttribute(CQuenbyDB& db, int id, int slot);

// Whether a file holds a picture the program can show (its header is read).
bool IsShowablePicture(const std::filesystem::path& file);
// A file holding the photo of (id, slot) now (the stored file, or a cached
// copy of a photo kept in the database); nullopt when there is none.
std::optional<std::filesystem::path> PhotoFile(CQuenbyDB& db, int id, int slot);
// Shows the photo of (id, slot) in "thumbimage", or the placeholder when
// there is none; true when the photo exists.
bool ShowThumbnail(CQuenbyDB& db, PageDocument& doc, int id, int slot);
// Shows a picture file in "thumbimage" as a small embedded copy.
bool ShowThumbnailOf(PageDocument& doc, const imagekit::Image& picture);
void ShowPlaceholder(PageDocument& doc);

// Deletes the desktop photo of a measurement (slot 0) in the transaction
// that deletes its photo rows: a photo kept in the database goes there.
// False when the database refused.
bool DeletePhotoWithRows(CQuenbyDB& db, int id);
// Deletes the desktop photo file of a measurement (slot 0) once its rows are
// gone. A file that cannot be deleted now is remembered and deleted at the
// next start. (Nothing to do for a photo kept in the database.)
void DeletePhotoFile(int id);
// For a measurement just added: ids follow the largest, so a new one may be
// the id of a removed measurement whose photo file outlived it (a program
// ended between the commit and the file's deletion). Such a file belongs to
// nobody and must not become the new measurement's photo: it is deleted
// with its BeforeMod copy, unless a photo row names it ("<id><slot>.jpg" is
// not one name per row: "120.jpg" is measurement 12's slot 0 and
// measurement 1's slot 20). Runs inside the insert's transaction; false when
// the database refused.
bool RemoveLeftoverPhoto(CQuenbyDB& db, int id);
// Deletes the files remembered by DeletePhotoFile (once, at start-up).
void RetryRememberedDeletes();
// A photo stored again under an id is no longer to be deleted.
void ForgetRememberedDelete(int id);

// Starts the photo viewer (a setting, "xdg-open" by default) on a file.
bool StartViewer(const std::filesystem::path& file);
// The viewer setting: the string value "PhotoViewer" of the program's key.
inline constexpr const char* kViewerValue = "PhotoViewer";

}  // namespace photos
}  // namespace vexlo
