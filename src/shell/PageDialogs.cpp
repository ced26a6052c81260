#include "PageDialogs.h"

#include <gtk/gtk.h>

#include "pagehost/ExSetupView.h"
#include "platform/Dialogs.h"
#include "platform/Tray.h"

namespace vexlo::shell {

namespace {
// Dialog units of the system font in pixels: 1.5 across, 13/8 down.
int AcrossPixels(int units) { return units * 3 / 2; }
// Multiplies before dividing, since 13 / 8 alone would be 1. The About height of 247 units gives
// 3211 / 8, cut down to 401 pixels.
int DownPixels(int units) { return units * 13 / 8; }

struct PageDialog {
    const char* title;
    const char* page;
    int widthUnits;
    int heightUnits;
    const char* button;  // the dialog's one button, its default (Enter)
};

void ShowPageDialog(const PageDialog& kind) {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), kind.title);
    gtk_window_set_default_size(GTK_WINDOW(dialog), AcrossPixels(kind.widthUnits), DownPixels(kind.heightUnits));
    if (GdkPixbuf* icon = platform::ProgramIcon(16)) {
        gtk_window_set_icon(GTK_WINDOW(dialog), icon);
        g_object_unref(icon);
    }
    {
        // The view goes before the dialog: its page is gone once the dialog closes.
        CExSetupView view(CExSetupView::Role::Dialog);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        gtk_box_pack_start(GTK_BOX(area), view.Widget(), TRUE, TRUE, 0);
        gtk_widget_show(view.Widget());
        gtk_dialog_add_button(GTK_DIALOG(dialog), kind.button, GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        view.LoadFromResource(kind.page);
        platform::RunDialog(GTK_DIALOG(dialog));
        gtk_container_remove(GTK_CONTAINER(area), view.Widget());
    }
    gtk_widget_destroy(dialog);
}
}  // namespace

void ShowAboutDialog() { ShowPageDialog({"About Vexlo", "ABOUT.HTM", 336, 247, "OK"}); }

// A Close button as well as the window's own: the calculators keep nothing.
void ShowUtilityDialog() { ShowPageDialog({"Utility", "UTILITIES.HTM", 456, 314, "_Close"}); }

}  // namespace vexlo::shell
