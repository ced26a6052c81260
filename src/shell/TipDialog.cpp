/*
 * Builds and runs the modal tip dialog. ShowTipDialog reads the start-up setting from the
 * registry, counts the tips, picks a first one from the clock and lays out the widgets by hand.
 * The tip on show is kept in one TipState on its stack, which the Next button's handler changes
 * before Show puts the new text in the label. The check box writes its setting straight to the
 * registry, apart from that state.
 */
#include "TipDialog.h"

#include <gtk/gtk.h>

#include "DrawnPicture.h"
#include "data/DbSession.h"
#include "platform/Dialogs.h"
#include "platform/ProgramClock.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace vexlo::shell {

namespace {
// The value of the type column that gives the desktop heading; another type, or none found, gives
// the Palm heading.
constexpr int kDesktopTip = 99;

// Shared with the Next button through a plain pointer, so it has to outlive the dialog's widgets.
struct TipState {
    DbSession db;
    std::int64_t count = 0;
    int current = 0;
    GtkLabel* text = nullptr;
};

// Tips are looked up by number, so tipid has to run from 1 to the count without gaps: a number
// with no row shows the Palm heading alone. The text is made valid UTF-8 because GTK labels accept
// nothing else.
std::string TipText(TipState& state, int number) {
    const auto type = state.db.QueryValue("select type from tips where tipid=?", {Value(std::int64_t{number})});
    const auto text = state.db.QueryValue("select tiptext from tips where tipid=?", {Value(std::int64_t{number})});
    std::string shown = type && AsInt(*type) == kDesktopTip ? "Desktop Tip:\n\n" : "Palm Tip:\n\n";
    if (text) shown += CutCharacters(ValidUtf8(AsText(*text)), 255);
    return shown;
}

// With no tips the label is blank and the table is not asked. The temporary string lives until the
// call ends, and the label keeps its own copy.
void Show(TipState& state) {
    gtk_label_set_text(state.text, state.count > 0 ? TipText(state, state.current).c_str() : "");
}

// The pictures: a light bulb on the left and the heading.
GtkWidget* Bulb() {
    const int w = 64, h = 200;
    // The coordinates belong to the 64 by 200 size: the glass is centred at x 32 and reaches down
    // to y 40 + 16 = 56, where the base begins. The grey paint covers the whole area, so it comes
    // first.
    return DrawnPicture(w, h, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1.0, 0.87, 0.25);
        cairo_arc(cr, 32, 40, 16, 0, 2 * G_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_rectangle(cr, 25, 56, 14, 12);
        cairo_fill(cr);
    });
}
}  // namespace

void ShowTipDialog() {
    auto& registry = platform::Registry::Current();
    // On a first run the setting is stored as on, so that later reads find a value.
    if (!registry.KeyExists(platform::kTipKey)) {
        registry.CreateKey(platform::kTipKey);
        registry.WriteString(platform::kTipKey, "ShowTip", "1");
    }
    // Only an explicit "0" turns the tip off; a missing value counts as on.
    const bool atStartup = registry.ReadString(platform::kTipKey, "ShowTip").value_or("1") != "0";

    TipState state;
    // A count that cannot be read is treated as an empty table.
    state.count = state.db.Count("select count(*) from tips").value_or(0);
    const LocalDateTime now = ProgramClock::Now();
    // Seconds since day zero: 01:02:03 adds 3600 + 120 + 3 = 3723 to the day's share.
    const auto seed = static_cast<std::uint64_t>(now.date.DayNumber() * 86400LL + now.time.hour * 3600LL +
                                                 now.time.minute * 60LL + now.time.second);
    state.current = FirstTipNumber(state.count, seed);

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Vexlo Tip of the day");
    gtk_window_set_default_size(GTK_WINDOW(dialog), 470, 300);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_pack_start(GTK_BOX(area), row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), Bulb(), FALSE, FALSE, 0);
    GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_name(panel, "tip-panel");
    gtk_box_pack_start(GTK_BOX(row), panel, TRUE, TRUE, 0);
    GtkWidget* heading = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(heading), "<span size='x-large' weight='bold'>Did you know...</span>");
    gtk_widget_set_halign(heading, GTK_ALIGN_START);
    gtk_widget_set_margin_start(heading, 12);
    gtk_widget_set_margin_top(heading, 12);
    gtk_box_pack_start(GTK_BOX(panel), heading, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(panel), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
    GtkWidget* text = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 50);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_label_set_yalign(GTK_LABEL(text), 0);
    gtk_widget_set_margin_start(text, 12);
    gtk_widget_set_margin_end(text, 12);
    gtk_box_pack_start(GTK_BOX(panel), text, TRUE, TRUE, 0);
    // Arial 10 on white.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "#tip-panel { background-color: white; } #tip-panel label { font-family: Arial, sans-serif; font-size: 10pt; color: black; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(panel), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A provider added to a widget's style context styles that widget alone, not its children, so
    // the label needs it as well as the panel.
    gtk_style_context_add_provider(gtk_widget_get_style_context(text), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Both style contexts hold references of their own by now.
    g_object_unref(css);
    state.text = GTK_LABEL(text);

    GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(bottom), 6);
    gtk_box_pack_start(GTK_BOX(area), bottom, FALSE, FALSE, 0);
    GtkWidget* startup = gtk_check_button_new_with_label("Show tip at startup");
    // Set before the handler is connected, so that showing the stored value does not write it
    // back.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(startup), atStartup);
    // Saved at each toggle, so the choice holds however the dialog is closed.
    g_signal_connect(startup, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                         auto& reg = platform::Registry::Current();
                         reg.CreateKey(platform::kTipKey);
                         reg.WriteString(platform::kTipKey, "ShowTip", gtk_toggle_button_get_active(b) ? "1" : "0");
                     }),
                     nullptr);
    gtk_box_pack_start(GTK_BOX(bottom), startup, FALSE, FALSE, 0);
    GtkWidget* next = gtk_button_new_with_mnemonic("_Next Tip ");
    g_signal_connect(next, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                         auto* s = static_cast<TipState*>(data);
                         if (s->count <= 0) return;  // no tips: nothing to show
                         // With three tips, 2 leads to 3 and 3 leads back to 1.
                         s->current = NextTipNumber(s->current, s->count);
                         Show(*s);
                     }),
                     &state);
    gtk_box_pack_end(GTK_BOX(bottom), next, FALSE, FALSE, 0);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Close", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    Show(state);
    gtk_widget_show_all(area);
    platform::RunDialog(GTK_DIALOG(dialog));
    // The widgets go while the state that the Next handler points to still exists.
    gtk_widget_destroy(dialog);
}

}  // namespace vexlo::shell
