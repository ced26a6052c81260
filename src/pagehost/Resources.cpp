/*
 * Serves the files compiled into the program as GResource data. The first lookup registers the
 * bundle, walks the page tree and builds an index from lower-case relative paths to the real,
 * case-sensitive ones; later lookups only consult that index. The bridge script lies outside the
 * indexed root, so it is read by its fixed path and FindResource does not find it.
 */
#include "Resources.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <map>

extern "C" void vexlo_register_resource(void);

namespace vexlo {

namespace {
constexpr const char* kPagesRoot = "/vexlo/pages";

// The static initialiser runs the registration once per process. It has to come before any
// resource lookup; FindResource gets it through ResourceIndex.
void RegisterOnce() {
    static const bool registered = [] {
        vexlo_register_resource();
        return true;
    }();
    (void)registered;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // Taking unsigned char matters: tolower is undefined for negative char values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// GResource marks a subdirectory with a trailing slash, which is stripped before descending.
// "JS/VALIDATIONS.JS" is stored under "js/validations.js"; of two names differing only in case,
// the later one visited wins.
void Index(const std::string& path, const std::string& relative, std::map<std::string, std::string>& out) {
    char** children = g_resources_enumerate_children(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!children) return;
    for (char** c = children; *c; ++c) {
        std::string child = *c;
        if (!child.empty() && child.back() == '/') {
            child.pop_back();
            Index(path + "/" + child, relative + child + "/", out);
        } else {
            out[Lower(relative + child)] = path + "/" + child;
        }
    }
    g_strfreev(children);
}

const std::map<std::string, std::string>& ResourceIndex() {
    static const std::map<std::string, std::string> index = [] {
        RegisterOnce();
        std::map<std::string, std::string> m;
        Index(kPagesRoot, "", m);
        return m;
    }();
    return index;
}
}  // namespace

// Only the text after the last dot counts; a name without a dot or with an unlisted extension gets
// the generic binary type.
std::string MimeTypeFor(std::string_view name) {
    const std::string lower = Lower(name);
    const auto dot = lower.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : lower.substr(dot + 1);
    static const std::map<std::string, std::string> kTypes = {
        {"htm", "text/html"},       {"html", "text/html"},     {"js", "text/javascript"},
        {"htc", "text/javascript"}, {"css", "text/css"},       {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},     {"png", "image/png"},      {"gif", "image/gif"},
        {"svg", "image/svg+xml"},   {"bmp", "image/bmp"},      {"ico", "image/x-icon"},
    };
    const auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

std::optional<Resource> FindResource(std::string_view name) {
    std::string key = Lower(name);
    while (!key.empty() && key.front() == '/') key.erase(0, 1);
    const auto& index = ResourceIndex();
    const auto it = index.find(key);
    if (it == index.end()) return std::nullopt;
    // The lookup returns a new reference, which passes to the caller inside Resource.
    GBytes* bytes = g_resources_lookup_data(it->second.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return std::nullopt;
    return Resource{bytes, MimeTypeFor(name)};
}

std::string BridgeScript() {
    RegisterOnce();
    GBytes* bytes = g_resources_lookup_data("/vexlo/host/bridge.js", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // Copied with its explicit size before the bytes are released.
    std::string script(data, size);
    g_bytes_unref(bytes);
    return script;
}

}  // namespace vexlo
