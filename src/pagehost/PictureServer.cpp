/*
 * Answers the page's picture requests, with the stored file for a plain name and with a reduced
 * JPEG for an address that carries a size. ServePicture splits the path, looks among the copies
 * made lately and otherwise hands a Job to a worker thread through a GTask; the completion
 * callback keeps the copy and finishes the request. Where no smaller copy can be made, the file
 * itself is sent. The kept copies are touched by ServePicture and the completion callback but not
 * by the worker, which sees its Job alone, so they need no lock.
 */
#include "PictureServer.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

#include "Resources.h"
#include "data/PhotoFiles.h"
#include "image.h"
#include "picture_size.h"

namespace fs = std::filesystem;

namespace vexlo {

namespace {
// A side larger than this is no size a page shows.
constexpr int kLargestSide = 4096;
// Photos made small and kept: the album shows four at a time.
constexpr std::size_t kKept = 16;

// A name that passes is one entry directly in the folder: "a.jpg" passes, while "sub/a.jpg", "..",
// "." and an empty name do not.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Accepts the whole text or nothing: "320" gives 320, while "", "320px", "0" and "4097" give
// nullopt.
std::optional<int> Side(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > kLargestSide) return std::nullopt;
    return value;
}

void FinishWithBytes(WebKitURISchemeRequest* request, std::string data, const std::string& mimeType) {
    // g_bytes_new copies the data, so the string may go away while the engine still reads the
    // stream.
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(data.size()));
    webkit_uri_scheme_response_set_content_type(response, mimeType.c_str());
    // Never from the engine's cache: a picture stored again under the same
    // name shows its new content.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes over the headers, which is why they are not released below with the other
    // three objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void FinishMissing(WebKitURISchemeRequest* request, const std::string& name) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No picture %s", name.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void ServeFile(WebKitURISchemeRequest* request, const fs::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string data = in ? buffer.str() : std::string();
    // A file that cannot be opened and a file of zero bytes both leave the data empty and are
    // answered as missing.
    if (data.empty()) FinishMissing(request, name);
    else FinishWithBytes(request, std::move(data), MimeTypeFor(name));
}

// Names a file's content at one size: a file written again is another picture.
std::string CacheKey(const fs::path& file, int width, int height) {
    std::error_code ec;
    const auto bytes = fs::file_size(file, ec);
    // An empty key means the file could not be examined; ServePicture answers that as missing and
    // starts no worker.
    if (ec) return {};
    const auto written = fs::last_write_time(file, ec);
    if (ec) return {};
    return file.string() + "|" + std::to_string(width) + "x" + std::to_string(height) + "|" + std::to_string(bytes) +
           "|" + std::to_string(written.time_since_epoch().count());
}

struct Kept {
    std::string key;
    std::string jpeg;
};
// Ordered by when the copies were made, oldest in front. A lookup does not move an entry.
std::deque<Kept>& KeptPictures() {
    static std::deque<Kept> kept;
    return kept;
}

// A JPEG photo at the size shown, upright; nullopt when it is no JPEG, no
// larger than that already, or cannot be read. The header's size is checked
// before anything is decoded: a photo is outside input and may claim any size.
std::optional<std::string> SmallCopy(const fs::path& file, int width, int height) {
    const auto size = imagekit::read_jpeg_header_size(file);
    // Multiplied in 64 bits, because two large int sides could overflow before the comparison with
    // the limit.
    if (!size || std::int64_t{size->width} * size->height > imagekit::kMaxPixels) return std::nullopt;
    // Both sides must fit for the file to be sent as it is; one side that is too long is enough to
    // go on.
    if (size->width <= width && size->height <= height) return std::nullopt;
    // The header's size is the upright one: the longer side shown bounds
    // both sides of the stored picture, whichever way it is turned.
    const int side = std::max(width, height);
    // The decoder keeps the proportions inside a square of this side. A photo stored as 4000x3000
    // but shown turned at 240x320 is decoded to 320x240, and the orientation step then makes it
    // 240x320.
    GdkPixbuf* decoded = gdk_pixbuf_new_from_file_at_size(file.c_str(), side, side, nullptr);
    if (!decoded) return std::nullopt;
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
    g_object_unref(decoded);
    if (!upright) return std::nullopt;
    gchar* buffer = nullptr;
    gsize length = 0;
    std::optional<std::string> jpeg;
    if (gdk_pixbuf_save_to_buffer(upright, &buffer, &length, "jpeg", nullptr, "quality", "90", nullptr))
        jpeg = std::string(buffer, length);
    // When saving fails the buffer is still null, which g_free accepts, and the empty result makes
    // the caller send the file itself.
    g_free(buffer);
    g_object_unref(upright);
    return jpeg;
}

// Carries one request's input to the worker and its result back. The task owns it, and the two
// threads use it one after the other.
struct Job {
    fs::path file;
    std::string name;
    std::string key;
    int width = 0;
    int height = 0;
    std::optional<std::string> jpeg;  // the result
};

// Runs on the worker thread. The task always returns TRUE; a copy that could not be made shows
// only as an empty jpeg in the job.
void MakeSmallCopy(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    job->jpeg = SmallCopy(job->file, job->width, job->height);
    g_task_return_boolean(task, TRUE);
}

// Runs back in the main context the task was created in. The data pointer is the reference to the
// request that ServePicture took, released at the end once the request is finished.
void SmallCopyMade(GObject*, GAsyncResult* result, gpointer data) {
    auto* request = WEBKIT_URI_SCHEME_REQUEST(data);
    auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
    if (job->jpeg) {
        auto& kept = KeptPictures();
        if (!job->key.empty()) {
            kept.push_back({job->key, *job->jpeg});
            // With 16 copies kept, storing the 17th drops the one made first.
            if (kept.size() > kKept) kept.pop_front();
        }
        FinishWithBytes(request, *job->jpeg, "image/jpeg");
    } else {
        ServeFile(request, job->file, job->name);
    }
    g_object_unref(request);
}
}  // namespace

std::string PictureAddress(std::string_view fileName, int width, int height) {
    std::string address = "res://images/";
    if (width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide)
        address += std::to_string(width) + "x" + std::to_string(height) + "/";
    return address + std::string(fileName);
}

void ServePicture(WebKitURISchemeRequest* request, const fs::path& folder, const std::string& path) {
    const auto slash = path.find('/');
    if (slash == std::string::npos) {
        if (IsPlainName(path)) ServeFile(request, PageImageFile(folder, path), path);
        else FinishMissing(request, path);
        return;
    }
    // "WxH/NAME"
    const std::string sizeText = path.substr(0, slash);
    // Split at the first slash only, so a further slash stays in the name and IsPlainName refuses
    // it.
    const std::string name = path.substr(slash + 1);
    const auto x = sizeText.find('x');
    const auto width = x == std::string::npos ? std::nullopt : Side(std::string_view(sizeText).substr(0, x));
    const auto height = x == std::string::npos ? std::nullopt : Side(std::string_view(sizeText).substr(x + 1));
    if (!width || !height || !IsPlainName(name)) {
        FinishMissing(request, path);
        return;
    }
    const fs::path file = PageImageFile(folder, name);
    // Taken before the worker reads the file. If the file is rewritten meanwhile, its length or
    // time changes, so the next request looks for another key and does not get this copy.
    const std::string key = CacheKey(file, *width, *height);
    if (key.empty()) {
        FinishMissing(request, name);
        return;
    }
    for (const Kept& k : KeptPictures())
        if (k.key == key) {
            FinishWithBytes(request, k.jpeg, "image/jpeg");
            return;
        }
    // The request gets a reference of its own because the answer comes after this function has
    // returned. The task deletes the job when it is destroyed, and the running thread holds the
    // task beyond the unref below.
    auto* job = new Job{file, name, key, *width, *height, std::nullopt};
    GTask* task = g_task_new(nullptr, nullptr, SmallCopyMade, g_object_ref(request));
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<Job*>(data); });
    g_task_run_in_thread(task, MakeSmallCopy);
    g_object_unref(task);
}

}  // namespace vexlo
