/*
 * Builds a GTK dialog from a spec, runs it and translates the response into an answer. Items are
 * packed in the order of the spec, and every check box reports its toggles to UpdateOk, which sets
 * the OK button through the shared Boxes record.
 */
#include "CheckListDialog.h"

#include <gtk/gtk.h>

#include "Dialogs.h"

namespace vexlo::platform {

namespace {
// GTK's own response ids are negative, so these positive ones cannot be mistaken for a closed
// window.
constexpr int kOk = 1;
constexpr int kCancel = 2;

struct Boxes {
    std::vector<GtkWidget*> checks;
    GtkWidget* ok = nullptr;
};

void UpdateOk(GtkToggleButton*, gpointer data) {
    auto* boxes = static_cast<Boxes*>(data);
    bool all = true;
    // Rechecks every box on each toggle, so unticking one disables OK again.
    for (GtkWidget* check : boxes->checks) all = all && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check));
    gtk_widget_set_sensitive(boxes->ok, all);
}
}  // namespace

CheckListAnswer RunCheckListDialog(const CheckListDialogSpec& spec) {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    gtk_box_set_spacing(GTK_BOX(area), 8);

    Boxes boxes;
    boxes.ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", kOk);
    if (spec.withCancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", kCancel);
    for (const CheckListItem& item : spec.items) {
        GtkWidget* widget = nullptr;
        if (item.kind == CheckListItem::Kind::CheckBox) {
            widget = gtk_check_button_new_with_label(item.label.c_str());
            boxes.checks.push_back(widget);
            // The handler keeps the address of a local, which holds because the dialog is
            // destroyed before this function returns.
            g_signal_connect(widget, "toggled", G_CALLBACK(UpdateOk), &boxes);
        } else {
            widget = gtk_label_new(item.label.c_str());
            gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
        }
        gtk_box_pack_start(GTK_BOX(area), widget, FALSE, FALSE, 0);
    }
    // New check boxes start unticked and no toggle has fired yet, so the first state is set by
    // hand; a dialog with only texts has OK enabled at once.
    gtk_widget_set_sensitive(boxes.ok, boxes.checks.empty());
    gtk_widget_show_all(area);

    const int response = RunDialog(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response == kOk) return CheckListAnswer::Ok;
    if (response == kCancel) return CheckListAnswer::Cancel;
    return CheckListAnswer::Closed;
}

}  // namespace vexlo::platform
