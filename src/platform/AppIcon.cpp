/*
 * Gives the program its name, class and default window icon, all under kAppId. The icon theme is
 * asked first and the drawn icon is the fallback.
 */
#include "AppIcon.h"

#include <gtk/gtk.h>

#include "AppId.h"
#include "Tray.h"

namespace vexlo::platform {

void SetProgramName() { g_set_prgname(kAppId); }

void UseProgramIcon(const std::filesystem::path& iconFolder) {
    gdk_set_program_class(kAppId);
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) return;  // no display
    std::error_code ec;
    if (!iconFolder.empty() && std::filesystem::is_directory(iconFolder, ec))
        gtk_icon_theme_append_search_path(theme, iconFolder.c_str());
    if (gtk_icon_theme_has_icon(theme, kAppId)) {
        gtk_window_set_default_icon_name(kAppId);
        return;
    }
    // The default icon setting holds its own reference, so the one received here is released.
    if (GdkPixbuf* drawn = ProgramIcon(48)) {
        gtk_window_set_default_icon(drawn);
        g_object_unref(drawn);
    }
}

GdkPixbuf* ThemedProgramIcon(int size) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme || !gtk_icon_theme_has_icon(theme, kAppId)) return nullptr;
    // The forced size scales the icon when the theme holds only other sizes.
    return gtk_icon_theme_load_icon(theme, kAppId, size, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
}

}  // namespace vexlo::platform
