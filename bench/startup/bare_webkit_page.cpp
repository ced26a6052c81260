// The floor of the start page: a bare WebKitGTK program that shows the
// program's start page from the page folder, served through a res:// scheme as
// the program serves it, in a window of the main window's size, with nothing
// else: no database, no controllers, no bridge script, no splash, no tray.
// Prints on standard error when its window is mapped and when the start page
// has finished loading, as the program does when VEXLO_STARTUP_TIMES is 1.
//
//   bare_webkit_page                  shows the start page until it is ended
//   bare_webkit_page --visit PAGE...  then visits each page in turn and prints
//                                     the peak memory of its processes
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessMemory.h"

namespace fs = std::filesystem;

namespace {

void Stamp(const char* what) {
    std::fprintf(stderr, "vexlo-startup: %s %lld\n", what, static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

// The moment a step of its start ended, as the program reports its own (startup_probe prints
// both, to compare them step by step).
void Step(const char* what) {
    std::fprintf(stderr, "vexlo-startup-step: %s %lld\n", what, static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

// The file of the page folder at `path`, its names matched without regard to
// case as the program's resources are.
fs::path FindNoCase(const fs::path& folder, const std::string& path) {
    fs::path found = folder;
    for (const auto& part : fs::path(path)) {
        if (fs::exists(found / part)) {
            found /= part;
            continue;
        }
        bool matched = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(found, ec))
            if (g_ascii_strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) {
                found = entry.path();
                matched = true;
                break;
            }
        if (!matched) return {};
    }
    return found;
}

const char* MimeType(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    if (!g_ascii_strcasecmp(ext.c_str(), ".htm") || !g_ascii_strcasecmp(ext.c_str(), ".html")) return "text/html";
    if (!g_ascii_strcasecmp(ext.c_str(), ".css")) return "text/css";
    if (!g_ascii_strcasecmp(ext.c_str(), ".js")) return "application/javascript";
    if (!g_ascii_strcasecmp(ext.c_str(), ".png")) return "image/png";
    if (!g_ascii_strcasecmp(ext.c_str(), ".gif")) return "image/gif";
    if (!g_ascii_strcasecmp(ext.c_str(), ".jpg")) return "image/jpeg";
    return "application/octet-stream";
}

void Serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    const fs::path file = path.find("..") == std::string::npos ? FindNoCase(VEXLO_PAGES_DIR, path) : fs::path();
    gchar* data = nullptr;
    gsize size = 0;
    if (file.empty() || !g_file_get_contents(file.c_str(), &data, &size, nullptr)) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), MimeType(path));
    g_object_unref(stream);
}

struct Visit {
    std::vector<std::string> pages;
    std::size_t next = 0;
    bool startShown = false;
};

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* visit = static_cast<Visit*>(data);
    if (!visit->startShown) {
        visit->startShown = true;
        Stamp("page-shown");
    }
    if (visit->next < visit->pages.size()) {
        const std::string uri = "res://Vexlo.exe/" + visit->pages[visit->next++];
        webkit_web_view_load_uri(view, uri.c_str());
    } else if (!visit->pages.empty()) {
        PrintTreeMemory("bare-webkit");
        gtk_main_quit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    Step("main");
    gtk_init(&argc, &argv);
    Step("gtk");
    Visit visit;
    if (argc > 1 && std::strcmp(argv[1], "--visit") == 0) visit.pages.assign(argv + 2, argv + argc);

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "res", Serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context), "res");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 575);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         Stamp("window-mapped");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // The engine settings the program uses as well.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &visit);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    Step("view");
    webkit_web_view_load_uri(view, "res://Vexlo.exe/START.HTM");
    Step("load");
    gtk_main();
    return 0;
}
