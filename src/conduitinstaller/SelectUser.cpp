/*
 * Asks for which HotSync user the handheld package is meant, and shows the installer's messages.
 * The names are copied out of the install aide first, and the library is released before the
 * dialog opens. The dialog lists a sorted, displayable form of each name, and the choice is
 * matched back to the original bytes for the caller. Both the messages and the dialog depend on
 * one display check, made once per process.
 */
#include "SelectUser.h"

#include <gtk/gtk.h>

#include <iostream>
#include <vector>

#include "handheld/DesktopSoftware.h"
#include "platform/MessageBox.h"
#include "platform/Dialogs.h"

namespace tessaly {

namespace {
constexpr const char* kSetupCaption = "Vexlo Setup";
// A positive number, because GTK's own responses, such as closing the window, are negative and so
// can't be taken for OK.
constexpr int kOk = 1;
}  // namespace

bool CanShowWindows() {
    // The static keeps the first answer for the whole process. Unlike gtk_init, gtk_init_check
    // reports a missing display instead of ending the program.
    static const bool ready = gtk_init_check(nullptr, nullptr);
    return ready;
}

int ShowMessage(const std::string& text, unsigned flags, const std::string& caption) {
    if (!CanShowWindows()) {
        std::cerr << caption << ": " << text << "\n";
        // Without a display the message counts as acknowledged, whichever buttons the flags ask
        // for.
        return vexlo::platform::IDOK;
    }
    return vexlo::platform::MessageBoxUnowned(text, flags, caption);
}

std::string SelectHotSyncUser(GtkWindow* owner, const std::filesystem::path& setupFolder) {
    using namespace vexlo;
    std::vector<std::string> users;
    {
        const handheld::Library instaide(setupFolder, "InstAide.dll");
        auto* count = instaide.Function<handheld::PltGetUserCountFn>("PltGetUserCount");
        auto* get = instaide.Function<handheld::PltGetUserFn>("PltGetUser");
        if (!count || !get) {
            ShowMessage("InstAide.dll flie not found!!!", platform::MB_OK | platform::MB_ICONERROR, kSetupCaption);
            return {};
        }
        const int n = count();
        if (n <= 0) {
            ShowMessage("Please install Palm Desktop first to run this setup",
                        platform::MB_OK | platform::MB_ICONINFORMATION, kSetupCaption);
            return {};
        }
        for (int i = 0; i < n; ++i) {
            char name[100] = {0};
            // Set anew in each pass, because the call receives its address and may change it.
            short size = sizeof name;
            // 0 means the name was delivered; a user whose call fails is left out of the list.
            if (get(static_cast<unsigned>(i), name, &size) == 0) {
                // Ends the text even if the call filled the whole buffer, so at most 99 bytes are
                // kept.
                name[sizeof name - 1] = '\0';
                users.emplace_back(name);
            }
        }
    }  // the install aide is unloaded here
    // Comes after the user count, so the messages above still reach standard error when there is
    // no display.
    if (!CanShowWindows()) return {};

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Select User");
    if (owner) gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    gtk_box_set_spacing(GTK_BOX(area), 8);
    gtk_box_pack_start(GTK_BOX(area), gtk_label_new("For whom handheld application should be installed ?"), FALSE,
                       FALSE, 0);

    // A sorted list box of the names, the first selected.
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (const auto& user : users) {
        GtkTreeIter it;
        gtk_list_store_append(store, &it);
        // Names are the install aide's bytes; the list shows them as text.
        gchar* text = g_utf8_make_valid(user.c_str(), -1);
        gtk_list_store_set(store, &it, 0, text, -1);
        g_free(text);
    }
    // Sorting means a row's position no longer matches its index in users, which is why the choice
    // is looked up by text below.
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_ASCENDING);
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list), gtk_tree_view_column_new_with_attributes(
                                                         "", gtk_cell_renderer_text_new(), "text", 0, nullptr));
    gtk_widget_set_size_request(list, 260, 120);
    gtk_box_pack_start(GTK_BOX(area), list, TRUE, TRUE, 0);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
    GtkTreeIter first;
    // The sort is already in place, so this is the first name in sorted order, not the first
    // delivered.
    if (gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &first)) gtk_tree_selection_select_iter(selection, &first);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", kOk);
    gtk_widget_show_all(area);

    std::string chosen;
    // Any other response leaves chosen empty, which callers read as nobody chosen.
    if (platform::RunDialog(GTK_DIALOG(dialog)) == kOk) {
        GtkTreeModel* model = nullptr;
        GtkTreeIter it;
        if (gtk_tree_selection_get_selected(selection, &model, &it)) {
            // The name as the install aide gave it, not as the list shows it.
            gchar* shown = nullptr;
            gtk_tree_model_get(model, &it, 0, &shown, -1);
            for (const auto& user : users) {
                gchar* text = g_utf8_make_valid(user.c_str(), -1);
                // Converts each name the same way as for the list and compares the results. If two
                // names look alike there, the first one delivered is taken.
                if (shown && g_strcmp0(text, shown) == 0 && chosen.empty()) chosen = user;
                g_free(text);
            }
            g_free(shown);
        }
    }
    gtk_widget_destroy(dialog);
    // Gives up the reference from creating the store; the tree view held its own.
    g_object_unref(store);
    return chosen;
}

}  // namespace tessaly
