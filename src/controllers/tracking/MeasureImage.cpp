#include "MeasureImage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "codecs.h"
#include "data/PhotoFiles.h"
#include "data/QuenbyDB.h"
#include "data/RecordConventions.h"
#include "handheld_bitmap.h"
#include "pagehost/PageDocument.h"
#include "pagehost/PictureServer.h"
#include "platform/AtomicFile.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "transform.h"

namespace fs = std::filesystem;

namespace vexlo {

namespace {

constexpr const char* kThumbnail = "thumbimage";
// The thumbnail is shown at 50 x 50; made at twice that for a sharp picture.
constexpr int kThumbnailSide = 100;
constexpr const char* kPlaceholder = "not.jpg";
// Measurement ids whose photo file could not be deleted yet.
constexpr const char* kPendingDeletesValue = "PhotoDeletesPending";

// What the system said about a failed write ("No space left on device"),
// without the file names the message starts with.
std::string NotWritten(const std::string& message) {
    const auto colon = message.rfind(": ");
    return "its photo could not be written (" + (colon == std::string::npos ? message : message.substr(colon + 2)) + ")";
}

// Reads the comma-separated ids of photo files still to be deleted; a missing value gives an empty
// set.
std::set<int> RememberedDeletes() {
    std::set<int> ids;
    const auto text = platform::Registry::Current().ReadString(platform::kZeltInfoKey, kPendingDeletesValue);
    if (!text) return ids;
    std::stringstream in(*text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long id = std::strtol(item.c_str(), &end, 10);
        // Only whole numbers from 1 to 32767 are taken and the rest is skipped: "12,,abc,40000,12"
        // yields just 12, once, since the set merges duplicates.
        if (end && *end == '\0' && !item.empty() && id > 0 && id <= 32767) ids.insert(static_cast<int>(id));
    }
    return ids;
}

// Replaces the whole stored list, so callers read it, change it and pass it back. The ids 3 and 17
// are written as "3,17"; an empty set removes the value altogether.
void KeepRememberedDeletes(const std::set<int>& ids) {
    auto& registry = platform::Registry::Current();
    if (ids.empty()) {
        registry.DeleteValue(platform::kZeltInfoKey, kPendingDeletesValue);
        return;
    }
    std::string text;
    for (int id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    registry.CreateKey(platform::kZeltInfoKey);
    registry.WriteString(platform::kZeltInfoKey, kPendingDeletesValue, text);
}

// The picture fitted into a square of `side` pixels, keeping its shape; no
// side ends up 0.
imagekit::Result<imagekit::Image> Shrunk(const imagekit::Image& picture, int side) {
    const int w = picture.width(), h = picture.height();
    // A picture that already fits is not enlarged, only brought to 24-bit colour.
    if (w <= side && h <= side) return imagekit::to_rgb24(picture);
    // The smaller ratio makes both sides fit. With side 100, a 4000 x 3000 picture has ratios
    // 0.025 and 0.033 and becomes 100 x 75. A 5000 x 20 strip would get height 0.4, cut to 0,
    // which the lower limit raises to 1.
    const double scale = std::min(static_cast<double>(side) / w, static_cast<double>(side) / h);
    return imagekit::resample_reduce(picture, std::max(1, static_cast<int>(w * scale)),
                                   std::max(1, static_cast<int>(h * scale)));
}

}  // namespace

bool CMeasureImage::Load(const fs::path& file) {
    loaded_ = false;
    photo_ = {};
    auto photo = imagekit::load_photo(file);
    if (!photo) return false;
    photo_ = std::move(*photo);
    loaded_ = true;
    return true;
}

bool PhotoStore::Prepare() {
    problem_.clear();
    if (!image_.Loaded()) {
        problem_ = "its photo could not be converted (no picture was chosen)";
        return false;
    }
    auto bitmap =
        imagekit::make_handheld_bitmap(image_.Picture(), image_.PhotoSize(), CQuenbyDB::WorkingFolder() / "bmTemp");
    if (!bitmap) {
        if (bitmap.error().code == imagekit::ErrorCode::TooLarge) {
            platform::MessageBox("Image Un Acceptable", platform::MB_OK, "Image Save Error");
        } else if (bitmap.error().code == imagekit::ErrorCode::WriteFailed) {
            problem_ = NotWritten(bitmap.error().message);
        } else {
            problem_ = "its photo could not be converted (" + bitmap.error().message + ")";
        }
        return false;
    }
    bitmap_ = std::move(*bitmap);
    return true;
}

bool PhotoStore::Write(CQuenbyDB& db, int id) {
    problem_.clear();
    if (!bitmap_ || image_.Jpeg().empty()) {
        problem_ = "its photo could not be converted (no picture was chosen)";
        return false;
    }
    id_ = id;
    const std::string name = photos::PhotoFileName(id, slot_);
    files_ = OpenPhotoFiles(db.Session(), photos::ImagesFolder());
    if (!files_) {
        problem_ = "the database refused the change";
        return false;
    }
    // The new photo, whole, beside the old one (the folder keeps a backup
    // copy of the old one); it takes the photo's name after the rows.
    replacement_ = files_->Replace(name);
    if (!replacement_->Stage(image_.Jpeg())) {
        problem_ = replacement_->Problem();
        return false;
    }

    const imagekit::HandheldBitmap& bitmap = *bitmap_;
    // The rows as the bitmap file keeps them: bottom row first.
    Blob bits;
    bits.reserve(bitmap.bits.size());
    const size_t rowBytes = static_cast<size_t>(bitmap.width_bytes);
    for (int y = bitmap.height - 1; y >= 0; --y) {
        const auto* row = bitmap.bits.data() + static_cast<size_t>(y) * rowBytes;
        bits.insert(bits.end(), row, row + rowBytes);
    }
    std::string palette = bitmap.palette;
    palette.push_back('\0');  // kept with its terminating zero byte
    const std::int64_t bitsSize = bitmap.bits_size();

    const std::int64_t key = id, type = slot_;
    const auto stored = db.Session().Query("select Attribute from MeasBitmapDB where id = ? and type = ?", {key, type});
    bool written = false;
    nowUpdated_ = false;
    if (!stored.empty()) {
        const char attribute = ReadAttribute(stored.front().At(0)) == SyncAttribute::New ? 'N' : 'U';
        nowUpdated_ = attribute == 'U';
        written = db.Execute(
            "Update MeasBitmapDB set Height = ?, Width = ?, WidthBytes = ?, Planes = ?, BitsPixel = ?, Bits = ?, "
            "Palette = ?, Attribute = ?, BitsSize = ? where ID = ? and Type = ?",
            {std::int64_t{bitmap.height}, std::int64_t{bitmap.width}, std::int64_t{bitmap.width_bytes},
             std::int64_t{bitmap.planes}, std::int64_t{bitmap.bits_per_pixel}, bits, palette,
             std::string(1, attribute), bitsSize, key, type});
    } else {
        written = db.Execute(
            "Insert into MeasBitmapDB (ID, Type, Height, Width, WidthBytes, Planes, BitsPixel, Bits, Palette, "
            "HandheldUID, Attribute, BitsSize) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'N', ?)",
            {key, type, std::int64_t{bitmap.height}, std::int64_t{bitmap.width}, std::int64_t{bitmap.width_bytes},
             std::int64_t{bitmap.planes}, std::int64_t{bitmap.bits_per_pixel}, bits, palette, bitsSize});
    }
    if (!written) {
        problem_ = "the database refused the change";
        return false;
    }
    // The photo as the handheld last had it is kept once, at its first desktop change.
    if (!replacement_->Place(nowUpdated_ ? "BeforeMod" + name : std::string())) {
        problem_ = replacement_->Problem();
        return false;
    }
    return true;
}

void PhotoStore::Committed() {
    if (replacement_) replacement_->Committed();
    if (slot_ == 0) photos::ForgetRememberedDelete(id_);
}

void PhotoStore::RolledBack() {
    // The rows were not kept: neither is the new photo.
    if (replacement_) replacement_->RolledBack();
}

namespace photos {

fs::path ImagesFolder() { return CQuenbyDB::WorkingFolder() / "images"; }

// The two numbers are joined without a separator: id 12 and slot 0 give "120.jpg".
std::string PhotoFileName(int id, int slot) { return std::to_string(id) + std::to_string(slot) + ".jpg"; }

std::optional<fs::path> PrivateFolder() { return PrivatePhotoFolder(); }

std::optional<fs::path> PendingPictureFile() {
    const auto folder = PrivateFolder();
    if (!folder) return std::nullopt;
    return *folder / "tmpImage.jpg";
}

// A count that cannot be read is reported as 0, the same as no row.
int PhotoRowCount(CQuenbyDB& db, int id, int slot) {
    return static_cast<int>(db.Session()
                                .Count("select count(*) from MeasBitmapDB where ID = ? and Type = ?",
                                       {std::int64_t{id}, std::int64_t{slot}})
                                .value_or(0));
}

std::optional<Value> PhotoAttribute(CQuenbyDB& db, int id, int slot) {
    const auto rows = db.Session().Query("select Attribute from MeasBitmapDB where id = ? and type = ?",
                                         {std::int64_t{id}, std::int64_t{slot}});
    // nullopt means there is no row at all. A row with an empty attribute still returns a Value,
    // so callers can tell the two apart.
    if (rows.empty()) return std::nullopt;
    return rows.front().At(0);
}

bool IsShowablePicture(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    int width = 0, height = 0;
    // Only the header is examined, which is quick for large photos, but a file with damaged
    // picture data can still pass. ShowThumbnail therefore has a fallback for a failed decode.
    return gdk_pixbuf_get_file_info(file.c_str(), &width, &height) != nullptr && width > 0 && height > 0;
}

namespace {
// The thumbnail shows `url`; "data-photo" names the picture it shows.
void SetThumbnail(PageDocument& doc, const std::string& url, const std::string& name) {
    doc.Write("attr", ElementRef{kThumbnail}, "any", {"src", url});
    doc.Write("attr", ElementRef{kThumbnail}, "any", {"data-photo", name});
}

std::string DataUrl(const std::string& type, const gchar* bytes, gsize size) {
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes), size);
    std::string url = "data:" + type + ";base64," + base64;
    // The text belongs to GLib and has to be released with g_free, after the string has taken its
    // copy.
    g_free(base64);
    return url;
}
}  // namespace

void ShowPlaceholder(PageDocument& doc) { SetThumbnail(doc, std::string("res://images/") + kPlaceholder, kPlaceholder); }

std::optional<fs::path> PhotoFile(CQuenbyDB& db, int id, int slot) {
    const auto files = OpenPhotoFiles(db.Session(), ImagesFolder());
    if (!files) return std::nullopt;
    return files->LocalFile(PhotoFileName(id, slot));
}

bool ShowThumbnail(CQuenbyDB& db, PageDocument& doc, int id, int slot) {
    const std::string name = PhotoFileName(id, slot);
    const fs::path file = PhotoFile(db, id, slot).value_or(fs::path());
    if (file.empty() || !IsShowablePicture(file)) {
        ShowPlaceholder(doc);
        return false;
    }
    // Asked for at a reduced size: the page host decodes the photo at that size
    // off the main thread, and the page never decodes a full-size photo (12
    // megapixels and more) for a 50 x 50 picture.
    SetThumbnail(doc, PictureAddress(name, kThumbnailSide, kThumbnailSide), name);
    return true;
}

// Both steps that can fail come before the page is changed, so on false the earlier thumbnail
// stays.
bool ShowThumbnailOf(PageDocument& doc, const imagekit::Image& picture) {
    auto small = Shrunk(picture, 100);
    if (!small) return false;
    auto jpeg = imagekit::encode_jpeg(*small);
    if (!jpeg) return false;
    SetThumbnail(doc, DataUrl("image/jpeg", reinterpret_cast<const gchar*>(jpeg->data()), jpeg->size()), "tmpImage.jpg");
    return true;
}

bool DeletePhotoWithRows(CQuenbyDB& db, int id) {
    const auto files = OpenPhotoFiles(db.Session(), ImagesFolder());
    return files && files->RemoveWithRows({PhotoFileName(id, 0)});
}

void DeletePhotoFile(int id) {
    // A photo kept in the database went with its rows.
    if (ChosenPhotoBackend() != PhotoBackendKind::Folder) return;
    const fs::path file = ImagesFolder() / PhotoFileName(id, 0);
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    if (fs::remove(file, ec) && !ec) return;
    std::set<int> ids = RememberedDeletes();
    ids.insert(id);
    KeepRememberedDeletes(ids);
}

namespace {
// Whether a photo row gives this file name.
bool PhotoRowNames(CQuenbyDB& db, const std::string& fileName) {
    const std::string stem = fileName.substr(0, fileName.find('.'));
    // Every split of the digits into a decimal id and a decimal slot ("%d%d":
    // neither part has a leading zero, a slot of 0 is "0").
    for (size_t cut = 1; cut < stem.size(); ++cut) {
        const std::string id = stem.substr(0, cut), slot = stem.substr(cut);
        if (id[0] == '0' || (slot.size() > 1 && slot[0] == '0')) continue;
        if (id.size() > 9 || slot.size() > 9) continue;
        if (PhotoRowCount(db, std::stoi(id), std::stoi(slot)) > 0) return true;
    }
    return false;
}
}  // namespace

bool RemoveLeftoverPhoto(CQuenbyDB& db, int id) {
    const std::string name = PhotoFileName(id, 0), before = "BeforeMod" + name;
    const auto files = OpenPhotoFiles(db.Session(), ImagesFolder());
    if (!files) return false;
    if (!files->Has(name) && !files->Has(before)) return true;
    if (PhotoRowNames(db, name)) return true;
    if (!files->RemoveWithRows({name, before})) return false;
    DeletePhotoFile(id);
    files->RemoveAfterCommit({before});
    return true;
}

void RetryRememberedDeletes() {
    std::set<int> ids = RememberedDeletes();
    if (ids.empty()) return;
    std::set<int> left;
    for (int id : ids) {
        const fs::path file = ImagesFolder() / PhotoFileName(id, 0);
        std::error_code ec;
        // Ids whose file has vanished or is now removed drop out; only files that still cannot be
        // deleted are written back.
        if (fs::exists(file, ec) && !fs::remove(file, ec)) left.insert(id);
    }
    KeepRememberedDeletes(left);
}

void ForgetRememberedDelete(int id) {
    std::set<int> ids = RememberedDeletes();
    // The registry is written only when the id was really in the list.
    if (ids.erase(id)) KeepRememberedDeletes(ids);
}

bool StartViewer(const fs::path& file) {
    std::string viewer = platform::Registry::Current().ReadString(platform::kZeltInfoKey, kViewerValue).value_or("");
    if (viewer.empty()) viewer = "xdg-open";
    // The setting is a program with fixed arguments of its own, split into
    // words without a shell; the picture's path is one argument after them.
    gchar** words = nullptr;
    gint count = 0;
    // Faulty quoting in the setting, such as an unclosed quote, ends here with false and no
    // program is started.
    if (!g_shell_parse_argv(viewer.c_str(), &count, &words, nullptr)) return false;
    std::vector<std::string> argv(words, words + count);
    g_strfreev(words);
    // Added after the splitting, so a path with spaces stays one argument: the setting "viewer -f"
    // yields three arguments, the last being the whole path.
    argv.push_back(file.string());
    return platform::StartProgram(argv);
}

}  // namespace photos
}  // namespace vexlo
