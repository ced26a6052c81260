#pragma once
// The pages, scripts, style sheets and pictures compiled into the program,
// found by name without regard to case ("JS/validations.js" finds
// "JS/VALIDATIONS.JS").
#include <optional>
#include <string>
#include <string_view>

typedef struct _GBytes GBytes;

namespace vexlo {

struct Resource {
    GBytes* bytes = nullptr;  // owned by the caller (g_bytes_unref)
    std::string mimeType;
};

std::optional<Resource> FindResource(std::string_view name);
// The script injected into every page.
std::string BridgeScript();
// The content type served for a file name.
std::string MimeTypeFor(std::string_view name);

}  // namespace vexlo
