/*
 * Runs GTK dialogs modally, each in a main loop of its own, and lets other code list, read, press
 * and close them while they wait. RunDialog puts the dialog on the Open() list and attaches a Run
 * record to it; a response fills the record and ends the loop. IsDialogOpen and OpenDialogs judge
 * by that list and record, while ReadDialog and PressDialogControl walk the widget tree. Once
 * SetDialogsClosing(true) is called, waiting dialogs are answered as closed and new ones are not
 * shown. List, hook and flag are plain shared state without a lock, for use on the GTK thread.
 */
#include "Dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "MainWindow.h"

namespace vexlo::platform {

namespace {
// Oldest first. The pointers stay valid because RunDialog holds a reference for as long as a
// dialog is listed.
std::vector<GtkWindow*>& Open() {
    static std::vector<GtkWindow*> open;
    return open;
}
DialogHook g_hook;
bool g_closing = false;

// Esc and Enter as on every desktop dialog. Runs before the focused widget
// (a page in a browser view included) sees the key.
gboolean OnDialogKey(GtkWidget* widget, GdkEventKey* key, gpointer) {
    // Combinations with Ctrl or Alt go on to the focused widget.
    if (key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
    if (key->keyval == GDK_KEY_Escape) {
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
        return TRUE;
    }
    if (key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter || key->keyval == GDK_KEY_ISO_Enter) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
        // Enter presses a focused push button; a check box keeps Space for its tick.
        if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
        // False when there is no default to activate; the key then reaches the focused widget.
        return gtk_window_activate_default(GTK_WINDOW(widget));
    }
    return FALSE;
}

// The state of one wait. It lives on RunDialog's stack and is reached through the response handler
// and the dialog's object data, so both links must be cut before RunDialog returns.
struct Run {
    int response = GTK_RESPONSE_NONE;
    bool done = false;
    GMainLoop* loop = nullptr;
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Walks the visible widgets depth first, so texts and controls come out in the order of the
// containers. A hidden widget leaves out everything below it.
void Collect(GtkWidget* widget, DialogContent& out, bool insideButton) {
    if (!gtk_widget_get_visible(widget)) return;
    if (GTK_IS_BUTTON(widget)) {
        DialogContent::Control control;
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        control.label = WithoutMnemonics(label ? label : "");
        control.enabled = gtk_widget_is_sensitive(widget);
        if (GTK_IS_CHECK_BUTTON(widget)) {
            control.checkBox = true;
            control.checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
        }
        out.controls.push_back(control);
        // The button's caption may be a label widget of its own; without this flag it would appear
        // again among the texts.
        insideButton = true;
    } else if (GTK_IS_LABEL(widget) && !insideButton) {
        out.texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    } else if (GTK_IS_ENTRY(widget)) {
        out.texts.emplace_back(gtk_entry_get_text(GTK_ENTRY(widget)));
    } else if (GTK_IS_TREE_VIEW(widget)) {
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
        GtkTreeIter it;
        for (gboolean ok = model && gtk_tree_model_get_iter_first(model, &it); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* text = nullptr;
            // Reads column 0, which must hold strings. The model hands out a copy, hence the
            // g_free; -1 ends the argument list.
            gtk_tree_model_get(model, &it, 0, &text, -1);
            out.listLines.emplace_back(text ? text : "");
            g_free(text);
        }
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) Collect(GTK_WIDGET(c->data), out, insideButton);
        // Frees only the list; the widgets still belong to their container.
        g_list_free(children);
    }
}

// Gives the first visible button whose stripped caption equals `label`, which must be stripped
// already. The search does not go inside a button.
GtkWidget* FindControl(GtkWidget* widget, const std::string& label) {
    if (GTK_IS_BUTTON(widget)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        if (gtk_widget_get_visible(widget) && WithoutMnemonics(text ? text : "") == label) return widget;
        return nullptr;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next) found = FindControl(GTK_WIDGET(c->data), label);
    g_list_free(children);
    return found;
}
}  // namespace

// Drops single '&' and '_' markers and turns a doubled one into the character itself: "_Save &&
// Close" becomes "Save & Close". Blanks at both ends are trimmed.
std::string WithoutMnemonics(const std::string& label) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if ((c == '&' || c == '_') && i + 1 < label.size() && label[i + 1] == c) {
            out += c;
            ++i;
        } else if (c != '&' && c != '_') {
            out += c;
        }
    }
    return Trim(out);
}

void SetDialogHook(DialogHook hook) { g_hook = std::move(hook); }

// An answered dialog can still be listed: if a newer dialog runs its loop on top, the older
// RunDialog cannot return until that one ends. Such dialogs are left out.
std::vector<GtkWindow*> OpenDialogs() {
    std::vector<GtkWindow*> open;
    for (GtkWindow* w : Open())
        if (IsDialogOpen(w)) open.push_back(w);
    return open;
}

bool IsDialogOpen(GtkWindow* dialog) {
    // The pointer is looked up before it is used, so one that is no longer listed is compared but
    // not dereferenced.
    if (std::find(Open().begin(), Open().end(), dialog) == Open().end()) return false;
    const auto* run = static_cast<const Run*>(g_object_get_data(G_OBJECT(dialog), "vexlo-dialog-run"));
    return run && !run->done;
}

void SetDialogsClosing(bool closing) {
    // Set before the dialogs are answered, so that code which resumes after one and opens another
    // gets the closed answer at once.
    g_closing = closing;
    if (!closing) return;
    // Newest first: each dialog's wait ends, the oldest one's last.
    const auto open = OpenDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        gtk_dialog_response(GTK_DIALOG(*it), GTK_RESPONSE_DELETE_EVENT);
}

bool DialogsClosing() { return g_closing; }

// Blocks until the dialog is answered, while the nested loop keeps handling events. The dialog is
// only hidden afterwards, so the caller can still read its widgets and has to destroy it.
int RunDialog(GtkDialog* dialog) {
    if (g_closing) return GTK_RESPONSE_DELETE_EVENT;
    GtkWindow* window = GTK_WINDOW(dialog);
    // A parent chosen by the caller is kept.
    if (GtkWindow* main = MainWindow(); main && main != window && !gtk_window_get_transient_for(window))
        gtk_window_set_transient_for(window, main);
    gtk_window_set_modal(window, TRUE);
    Run run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
                                                auto* r = static_cast<Run*>(data);
                                                r->response = response;
                                                r->done = true;
                                                // The answer may come before the loop runs, for
                                                // instance from the hook; `done` then records it.
                                                if (g_main_loop_is_running(r->loop)) g_main_loop_quit(r->loop);
                                            }),
                                            &run);
    // A dialog that is closed answers with DELETE_EVENT; it is hidden, not destroyed.
    const gulong deleteHandler = g_signal_connect(dialog, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                                                      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_DELETE_EVENT);
                                                      return TRUE;
                                                  }),
                                                  nullptr);
    const gulong keyHandler = g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnDialogKey), nullptr);
    // Keeps the object in memory through the clean-up below, even if a handler destroys the dialog
    // during the wait.
    g_object_ref(dialog);
    g_object_set_data(G_OBJECT(dialog), "vexlo-dialog-run", &run);
    Open().push_back(window);
    gtk_widget_show(GTK_WIDGET(dialog));
    // The keyboard starts on the default button, as on every desktop dialog.
    if (GtkWidget* button = gtk_window_get_default_widget(window); button && gtk_widget_get_can_focus(button))
        gtk_widget_grab_focus(button);
    // Called once the dialog is listed and visible, so the hook can read it and press its
    // controls.
    if (g_hook) g_hook(window);
    // Running the loop after an early answer would wait for a quit that has already been passed
    // over.
    if (!run.done) g_main_loop_run(run.loop);
    // Removed by value, not as the last element, so this does not rely on the dialogs ending in
    // order.
    Open().erase(std::remove(Open().begin(), Open().end(), window), Open().end());
    // `run` is about to go out of scope; neither the object data nor a handler may keep its
    // address.
    g_object_set_data(G_OBJECT(dialog), "vexlo-dialog-run", nullptr);
    g_signal_handler_disconnect(dialog, handler);
    g_signal_handler_disconnect(dialog, deleteHandler);
    g_signal_handler_disconnect(dialog, keyHandler);
    gtk_widget_hide(GTK_WIDGET(dialog));
    g_object_unref(dialog);
    g_main_loop_unref(run.loop);
    return run.response;
}

DialogContent ReadDialog(GtkWindow* dialog) {
    DialogContent content;
    const char* title = gtk_window_get_title(dialog);
    content.title = title ? title : "";
    Collect(GTK_WIDGET(dialog), content, false);
    return content;
}

// Both captions are compared without mnemonics, so "_OK" and "OK" find the same button. False when
// no button matches or it is disabled. A check box is flipped rather than set, so pressing it
// twice restores it.
bool PressDialogControl(GtkWindow* dialog, const std::string& label) {
    GtkWidget* control = FindControl(GTK_WIDGET(dialog), WithoutMnemonics(label));
    if (!control || !gtk_widget_is_sensitive(control)) return false;
    if (GTK_IS_TOGGLE_BUTTON(control))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control),
                                     !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control)));
    else
        gtk_button_clicked(GTK_BUTTON(control));
    return true;
}

// Takes the same path as the window's close button: the delete-event handler in RunDialog turns it
// into a DELETE_EVENT response.
void CloseDialog(GtkWindow* dialog) { gtk_window_close(dialog); }

}  // namespace vexlo::platform
