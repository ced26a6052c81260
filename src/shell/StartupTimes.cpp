/*
 * Writes timestamped lines to standard error when the environment asks for them. Two GLib emission
 * hooks catch the mapped window and the loaded start page, and each prints once; step marks print
 * directly.
 */
#include "StartupTimes.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexlo::shell {

namespace {

// Read once and kept; a static's initialisation is thread-safe, and StartupData marks its steps
// from a thread of its own.
bool Asked() {
    static const bool asked = [] {
        const char* value = std::getenv("VEXLO_STARTUP_TIMES");
        return value && std::strcmp(value, "1") == 0;
    }();
    return asked;
}

void Print(const char* prefix, const char* what) {
    std::fprintf(stderr, "%s %s %lld\n", prefix, what, static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

void Print(const char* what) { Print("vexlo-startup:", what); }

// Returning FALSE removes the hook: each moment is printed once.
gboolean OnMapped(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    // Other widgets have this signal too; TRUE keeps the hook waiting for a window.
    if (!GTK_IS_WINDOW(g_value_get_object(&params[0]))) return TRUE;
    Print("window-mapped");
    return FALSE;
}

gboolean OnLoadChanged(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count < 2 || g_value_get_enum(&params[1]) != WEBKIT_LOAD_FINISHED) return TRUE;
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(g_value_get_object(&params[0])));
    const std::size_t n = uri ? std::strlen(uri) : 0;
    // "/START.HTM" has ten characters; the length test keeps the pointer inside the string.
    if (n < 10 || g_ascii_strcasecmp(uri + n - 10, "/START.HTM") != 0) return TRUE;
    Print("page-shown");
    return FALSE;
}

}  // namespace

void ReportStartupTimesWhenAsked() {
    if (!Asked()) return;
    // A class registers its signals when it is first created, so this must come before the lookups
    // below.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
    g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0, OnMapped, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, OnLoadChanged, nullptr,
                               nullptr);
}

void MarkStartupStep(const char* step) {
    if (Asked()) Print("vexlo-startup-step:", step);
}

}  // namespace vexlo::shell
