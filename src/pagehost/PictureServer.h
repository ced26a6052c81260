#pragma once
// The pictures of the working folder's images/ folder, as the pages ask for
// them: "res://images/NAME" is the file as it is; "res://images/WxH/NAME" is
// a JPEG photo at the size a page shows it (W x H pixels). Such a photo is
// decoded at reduced size on a worker thread and served as a small JPEG, so
// that the page never decodes a full-size photo (12 megapixels and more) for
// a picture of a few hundred pixels; the last ones made are kept while their
// file is unchanged.
#include <filesystem>
#include <string>
#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace vexlo {

// The address of a picture of images/, at the size shown when both sides are given.
std::string PictureAddress(std::string_view fileName, int width = 0, int height = 0);

// Answers a request for `path` (what follows "res://images/") from `folder`.
void ServePicture(WebKitURISchemeRequest* request, const std::filesystem::path& folder, const std::string& path);

}  // namespace vexlo
