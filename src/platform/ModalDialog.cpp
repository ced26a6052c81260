/*
 * Runs a GTK dialog modally and gives a driver the means to find, read and operate it.
 * RunModalDialog puts the dialog on a stack of open ones, shows it, calls the hook and then waits
 * in a loop of its own if no answer has come. The inspection functions share one recursive walk
 * over the widgets, and the button functions compare labels with mnemonics removed. Clicking and
 * closing also handle the waiting events, so their effects can be seen when the call returns.
 */
#include "ModalDialog.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "MainWindow.h"

namespace vexlo::platform {

namespace {
ModalDialogHook g_hook;
std::vector<GtkWidget*> g_open;  // the dialogs being run, oldest first

// Shared between RunModalDialog, which owns it on its stack, and OnResponse, which fills it in.
struct RunState {
    bool done = false;
    int response = GTK_RESPONSE_NONE;
    GMainLoop* loop = nullptr;
};

void OnResponse(GtkDialog*, int response, gpointer data) {
    auto* state = static_cast<RunState*>(data);
    state->done = true;
    state->response = response;
    // The loop is null while the hook runs. An answer given then is held in `done`, and no loop is
    // started.
    if (state->loop && g_main_loop_is_running(state->loop)) g_main_loop_quit(state->loop);
}

gboolean OnDelete(GtkWidget* dialog, GdkEvent*, gpointer) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    return TRUE;  // the dialog stays until its owner destroys it
}

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A sign before a blank or at the end of the text is kept as written: "_Salt & Pepper" becomes
// "Salt & Pepper".
std::string WithoutMnemonics(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '_' || text[i] == '&') && i + 1 < text.size() && text[i + 1] != ' ') {
            if (text[i + 1] == text[i]) ++i;  // "__" or "&&" is the sign itself
            else continue;
        }
        out += text[i];
    }
    return out;
}

// Looks at the ancestors alone; the widget itself being a button does not count.
bool InsideButton(GtkWidget* widget) {
    for (GtkWidget* p = gtk_widget_get_parent(widget); p; p = gtk_widget_get_parent(p))
        if (GTK_IS_BUTTON(p)) return true;
    return false;
}

// Visits a parent before its children, hidden widgets included. A visitor that returns early skips
// that one widget, not its children.
void Walk(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) Walk(GTK_WIDGET(c->data), visit);
        g_list_free(children);
    }
}
}  // namespace

void SetModalDialogHook(ModalDialogHook hook) { g_hook = std::move(hook); }

// The response handler is connected before the dialog is shown, so no answer is missed. No
// reference is taken here: the caller must keep the dialog alive until this returns.
int RunModalDialog(GtkWidget* dialog) {
    GtkWindow* window = GTK_WINDOW(dialog);
    if (!gtk_window_get_transient_for(window) && MainWindow()) gtk_window_set_transient_for(window, MainWindow());
    gtk_window_set_modal(window, TRUE);
    RunState state;
    const gulong response = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &state);
    const gulong del = g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_open.push_back(dialog);
    gtk_widget_show_all(dialog);
    if (g_hook) {
        const ModalDialogHook hook = g_hook;  // a hook may replace itself
        // The predicate refers to the local `state`, so a hook must not keep it beyond this run.
        hook(dialog, [&state] { return !state.done; });
    }
    if (!state.done) {
        state.loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(state.loop);
        g_main_loop_unref(state.loop);
        state.loop = nullptr;
    }
    // Removed by value, not popped from the end, so the order in which nested runs finish does not
    // matter.
    g_open.erase(std::remove(g_open.begin(), g_open.end(), dialog), g_open.end());
    g_signal_handler_disconnect(dialog, response);
    g_signal_handler_disconnect(dialog, del);
    gtk_widget_hide(dialog);
    return state.response;
}

GtkWidget* TopmostDialog() { return g_open.empty() ? nullptr : g_open.back(); }

std::string DialogTitle(GtkWidget* dialog) {
    const char* title = dialog ? gtk_window_get_title(GTK_WINDOW(dialog)) : nullptr;
    return title ? title : "";
}

// List lines are added after all labels and entries, wherever the list stands in the dialog.
std::vector<std::string> DialogTexts(GtkWidget* dialog) {
    std::vector<std::string> out;
    if (!dialog) return out;
    Walk(dialog, [&](GtkWidget* w) {
        if (!gtk_widget_get_visible(w)) return;
        if (GTK_IS_LABEL(w) && !InsideButton(w)) out.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
        else if (GTK_IS_ENTRY(w)) out.emplace_back(gtk_entry_get_text(GTK_ENTRY(w)));
    });
    for (auto& line : DialogListLines(dialog)) out.push_back(line);
    return out;
}

std::vector<std::string> DialogListLines(GtkWidget* dialog) {
    std::vector<std::string> out;
    if (!dialog) return out;
    Walk(dialog, [&](GtkWidget* w) {
        if (!GTK_IS_TREE_VIEW(w)) return;
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(w));
        GtkTreeIter it;
        for (bool ok = model && gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* text = nullptr;
            // Reads column 0, which must hold strings, as a copy that is freed below.
            gtk_tree_model_get(model, &it, 0, &text, -1);
            out.emplace_back(text ? text : "");
            g_free(text);
        }
    });
    return out;
}

std::string ButtonLabel(GtkWidget* button) {
    if (!button || !GTK_IS_BUTTON(button)) return {};
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    if (!label) {
        // A check box whose label is a child label.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
        if (child && GTK_IS_LABEL(child)) label = gtk_label_get_text(GTK_LABEL(child));
    }
    return Trimmed(WithoutMnemonics(label ? label : ""));
}

// The first visible match in widget order wins; `found` blocks later ones, as the walk itself
// cannot be stopped.
GtkWidget* DialogButton(GtkWidget* dialog, const std::string& label) {
    GtkWidget* found = nullptr;
    if (!dialog) return nullptr;
    const std::string wanted = Trimmed(WithoutMnemonics(label));
    Walk(dialog, [&](GtkWidget* w) {
        if (!found && GTK_IS_BUTTON(w) && gtk_widget_get_visible(w) && ButtonLabel(w) == wanted) found = w;
    });
    return found;
}

bool ClickDialogButton(GtkWidget* button) {
    if (!button || !gtk_widget_is_sensitive(button)) return false;
    // Moves the focus as a real click would, so a field being edited loses it before the button
    // acts.
    gtk_widget_grab_focus(button);
    gtk_button_clicked(GTK_BUTTON(button));
    ProcessPendingEvents();
    return true;
}

void CloseDialog(GtkWidget* dialog) {
    if (!dialog) return;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    GdkWindow* window = gtk_widget_get_window(dialog);
    // Freeing the event also releases its window, so the event needs a reference of its own.
    event->any.window = window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    event->any.send_event = TRUE;
    gboolean handled = FALSE;
    // Emitted directly, so OnDelete runs within this call and turns the close into a response.
    g_signal_emit_by_name(dialog, "delete-event", event, &handled);
    gdk_event_free(event);
    ProcessPendingEvents();
}

// Works on the default context without blocking, and goes on until nothing is pending, including
// events that the handlers add.
void ProcessPendingEvents() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace vexlo::platform
