/*
 * Shows the program's HTML pages in a WebKitGTK view and carries events between them and the
 * controllers. Pages load through the "res" scheme, answered by ServeResource, and a bridge script
 * put into each one posts messages that ScriptMessage turns into PageEvents. These wait in a queue
 * that Drain empties one at a time, passing clicks, selections and readiness changes to
 * CExSetupSink. A navigation away from a page with a controller is held in the same queue until
 * RunLeavePath has run. Views for dialogs share this machinery but reach no controller and take
 * none of the program-wide hooks.
 */
#include "ExSetupView.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "HostRequests.h"

#include <gdk/gdkkeysyms.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <sstream>

#include "ExSetupSink.h"
#include "PageForms.h"
#include "PageHelpers.h"
#include "PictureServer.h"
#include "Resources.h"
#include "ScriptText.h"
#include "data/QuenbyDB.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Printing.h"
#include "platform/Registry.h"

namespace vexlo {

namespace {
// Set only by a view that is not a dialog's, and cleared when that view is destroyed.
CExSetupView* g_view = nullptr;
// Shared by all views. When it is not empty, its files are served ahead of the built-in resources.
std::filesystem::path g_extraPages;

// The views of the dialogs open now, oldest first.
std::vector<CExSetupView*>& DialogViews() {
    static std::vector<CExSetupView*> views;
    return views;
}

constexpr const char* kModuleName = "Vexlo.exe";
constexpr const char* kImagesHost = "images";
constexpr const char* kNoPage = "NOPAGE.HTM";
constexpr const char* kZoomKey = "Software\\Microsoft\\Internet Explorer\\Zoom";
// Indexed by the zoom number 0 to 4; number 2 is the normal size.
constexpr double kZoomLevels[] = {0.7, 0.85, 1.0, 1.2, 1.45};

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsString(items[i]);
    return out + "]";
}

// The wiring tables, handed to the page bridge ahead of its script so that the
// page wires itself at each readiness change without a round trip.
std::string WiringTables() {
    // Builds a line of script text. Forms and dispatch forms are two separate lists, which is why
    // a readiness message names a form from each.
    std::string selects = "{";
    bool first = true;
    for (const auto& [form, names] : WatchedSelects()) {
        selects += (first ? "" : ",") + JsString(form) + ":" + JsonList(names);
        first = false;
    }
    selects += "}";
    return "window.__vxTables = Object.freeze({forms:" + JsonList(WiringFormOrder()) +
           ",dispatch:" + JsonList(DispatchFormOrder()) + ",buttons:" + JsonList(WiredButtonNames()) +
           ",imageOnly:" + std::to_string(kImageOnlyButtons) + ",selects:" + selects + "});\n";
}

// A file below `folder` whose relative path matches `relative` ignoring case.
std::filesystem::path FindNoCase(const std::filesystem::path& folder, const std::string& relative) {
    // Descends one path part at a time, listing each folder to find the name. A part that is not
    // found, or a folder that cannot be opened, ends the search with an empty path. If names
    // differ only in case, the one listed last is taken.
    std::filesystem::path current = folder;
    std::error_code ec;
    for (const auto& part : std::filesystem::path(relative)) {
        std::filesystem::path match;
        for (const auto& entry : std::filesystem::directory_iterator(current, ec))
            if (EqualsNoCase(entry.path().filename().string(), part.string())) match = entry.path();
        if (match.empty()) return {};
        current = match;
    }
    return current;
}

// Only the part after the last dot counts, so "a.b.HTM" is a page and a name without a dot is not.
bool IsPageName(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = path.substr(dot + 1);
    return EqualsNoCase(extension, "htm") || EqualsNoCase(extension, "html");
}

// The host decides first: "images" goes to the picture server, any other host to the pages. For
// pages the order is the extra folder, the built-in resources, then the notice page for names
// ending in htm or html. Other missing names, such as a picture or a script, get a not-found
// error.
void ServeResource(WebKitURISchemeRequest* request, gpointer) {
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    std::string path = uri ? g_uri_get_path(uri) : "";
    if (uri) g_uri_unref(uri);
    char* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
    path = unescaped ? unescaped : "";
    g_free(unescaped);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);

    if (EqualsNoCase(host, kImagesHost)) {
        ServePicture(request, CQuenbyDB::WorkingFolder() / "images", path);
        return;
    }
    std::optional<Resource> resource;
    // A path with two dots in a row is never looked up in the extra folder and goes straight to
    // FindResource.
    if (!g_extraPages.empty() && path.find("..") == std::string::npos) {
        std::ifstream in(FindNoCase(g_extraPages, path), std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            const std::string data = buffer.str();
            // g_bytes_new copies the data, so the local buffer may go out of scope.
            resource = Resource{g_bytes_new(data.data(), data.size()), MimeTypeFor(path)};
        }
    }
    if (!resource) resource = FindResource(path);
    // A page the program does not have: the page that says so, in the
    // program's frame, instead of the engine's error page.
    if (!resource && IsPageName(path)) resource = FindResource(kNoPage);
    if (!resource) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No resource %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The stream holds its own reference to the bytes, and the request holds one to the stream, so
    // both can be released here while WebKit is still reading.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(resource->bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(resource->bytes)),
                                     resource->mimeType.c_str());
    g_object_unref(stream);
    g_bytes_unref(resource->bytes);
}

// A missing, undefined or null property gives an empty string. Other types are converted as script
// does it, so a boolean true arrives as "true", which ScriptMessage relies on.
std::string StringProperty(JSCValue* object, const char* name) {
    JSCValue* v = jsc_value_object_get_property(object, name);
    std::string out;
    if (v && !jsc_value_is_undefined(v) && !jsc_value_is_null(v)) {
        char* s = jsc_value_to_string(v);
        out = s;
        g_free(s);
    }
    if (v) g_object_unref(v);
    return out;
}

// Gives -1 for a property that is missing or not a number, the same value that stands for no token
// in PageEvent.
int IntProperty(JSCValue* object, const char* name) {
    JSCValue* v = jsc_value_object_get_property(object, name);
    const int out = v && jsc_value_is_number(v) ? jsc_value_to_int32(v) : -1;
    if (v) g_object_unref(v);
    return out;
}
}  // namespace

// One struct serves every kind of event, with the fields a kind does not use left at their
// defaults. A Leave event owns a reference to its decision, which must be released exactly once:
// by Handle, or by the view's destructor if the event is still queued.
struct CExSetupView::PageEvent {
    enum Kind { Ready, Click, Change, Leave, Close, Ping } kind = Ping;
    // For a Ping this holds the number of the ping, not an element's token.
    int token = -1;
    std::string name;
    bool image = false;
    std::optional<std::string> value;          // Click: the element's value when it was clicked
    WebKitPolicyDecision* decision = nullptr;  // Leave: the navigation waiting for the answer
    bool complete = false;                     // Ready: the document is complete
    std::string form;                          // Ready: the page's form (wiring order)
    std::string dispatchForm;                  // Ready: the form events are dispatched to
    std::string documentKey;                   // Ready: names the document among those shown
    std::function<void()> then;                // Close: what follows the leave path
};

// Plain static functions, as GTK signals need them. Most get the view as their data pointer; the
// two for the end of a print job look it up with GetView instead, because the job may end after
// the view is gone.
struct ViewSignals {
    static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<CExSetupView*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        const std::string type = StringProperty(value, "t");
        CExSetupView::PageEvent event;
        // A message of another type is dropped before anything is queued. "ping" needs no
        // assignment since it is the default kind.
        if (type == "ready") event.kind = CExSetupView::PageEvent::Ready;
        else if (type == "click") event.kind = CExSetupView::PageEvent::Click;
        else if (type == "change") event.kind = CExSetupView::PageEvent::Change;
        else if (type != "ping") return;
        event.token = IntProperty(value, type == "ping" ? "n" : "token");
        if (event.kind == CExSetupView::PageEvent::Ready) {
            event.complete = StringProperty(value, "state") == "complete";
            event.form = StringProperty(value, "form");
            event.dispatchForm = StringProperty(value, "dispatchForm");
            event.documentKey = StringProperty(value, "document");
        }
        event.name = StringProperty(value, "name");
        event.image = StringProperty(value, "image") == "true";
        // Asking whether the property exists keeps a click with an empty value apart from one that
        // carried no value.
        if (event.kind == CExSetupView::PageEvent::Click && jsc_value_object_has_property(value, "value"))
            event.value = StringProperty(value, "value");
        self->Enqueue(std::move(event));
    }

    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
        // FALSE leaves new windows and responses to WebKit's default handling.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        return static_cast<CExSetupView*>(data)->DecideNavigation(decision);
    }

    static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        static_cast<CExSetupView*>(data)->OnLoadChanged(event);
    }

    static gboolean ScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
        // Returning TRUE at the end tells WebKit that the dialog has been dealt with, so it does
        // not show its own.
        const std::string text = webkit_script_dialog_get_message(dialog);
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_ALERT: {
                // Over the window the page is shown in (the main window or a dialog).
                GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
                platform::PageAlert(text, gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr);
                break;
            }
            case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                // The page's controller has already dealt with unsaved changes.
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
                break;
            // The script's confirm() gives true only for OK.
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(
                    dialog, platform::MessageBox(text, platform::MB_OKCANCEL | platform::MB_ICONQUESTION) ==
                                platform::IDOK);
                break;
            default:
                break;
        }
        return TRUE;
    }

    // The page's process ended (it crashed or was killed): nothing it was
    // loading will finish, so the view shows the home page again.
    static void WebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* self = static_cast<CExSetupView*>(data);
        // There is no page left to save, so pending writes are dropped and the form is cleared.
        // With no form, DecideNavigation lets the load below through without a leave path.
        self->document_->Discard();
        self->form_.clear();
        self->dispatchForm_.clear();
        self->loading_ = false;
        self->LoadFromResource(self->role_ == CExSetupView::Role::Dialog ? self->homePage_ : "START.HTM");
    }

    // window.print() of the page: the program runs the print operation.
    static gboolean Print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
        // Returning TRUE keeps WebKit from opening its own print dialog.
        static_cast<CExSetupView*>(data)->OnPrint(operation);
        return TRUE;
    }

    static void PrintFinished(WebKitPrintOperation*, gpointer) {
        if (CExSetupView* view = GetView()) {
            ++view->printsEnded_;
            view->printBusy_.reset();
        }
    }

    // WebKit emits "finished" after "failed" as well, so the job is counted as ended there and not
    // here.
    static void PrintFailed(WebKitPrintOperation*, GError* error, gpointer) {
        if (CExSetupView* view = GetView()) {
            view->printError_ = error ? error->message : "printing failed";
            view->printBusy_.reset();
        }
    }

    static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
        return TRUE;  // no context menu on any page
    }

    static gboolean KeyPress(GtkWidget*, GdkEventKey* key, gpointer) {
        return IsKeySwallowed(key->keyval, (key->state & GDK_CONTROL_MASK) != 0);
    }
};

CExSetupView::CExSetupView(Role role) : role_(role) {
    static bool schemeRegistered = false;
    WebKitWebContext* context = webkit_web_context_get_default();
    // All views share the default context, and a scheme may be registered in it only once, so the
    // flag lasts for the whole process.
    if (!schemeRegistered) {
        webkit_web_context_register_uri_scheme(context, "res", ServeResource, nullptr, nullptr);
        webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context), "res");
        schemeRegistered = true;
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The tables come first because the bridge reads them. Injection at document start puts both
    // in place before any script of the page runs.
    const std::string bridge = WiringTables() + BridgeScript();
    WebKitUserScript* script =
        webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so that no early message is missed.
    g_signal_connect(content, "script-message-received::vexlo", G_CALLBACK(ViewSignals::ScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content, "vexlo");

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    g_object_unref(content);
    // Turns the floating reference of a new widget into one this object owns; the destructor gives
    // it back. The view thus survives being removed from its container.
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // The zoom changes the size of text only and leaves pictures at their own size.
    webkit_settings_set_zoom_text_only(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Without the cache, going back loads a page afresh, so its bridge script runs and reports
    // readiness again.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    const GdkRGBA background{1.0, 128.0 / 255.0, 128.0 / 255.0, 1.0};
    webkit_web_view_set_background_color(view_, &background);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(ViewSignals::DecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(ViewSignals::LoadChanged), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(ViewSignals::ScriptDialog), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(ViewSignals::ContextMenu), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(ViewSignals::WebProcessTerminated), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(ViewSignals::KeyPress), this);
    g_signal_connect(view_, "print", G_CALLBACK(ViewSignals::Print), this);

    document_ = std::make_unique<WebPageDocument>(view_);
    // A dialog's view stops here: the message box hook, g_view and the page opener belong to the
    // main view and must not be taken over while a dialog is open.
    if (role_ == Role::Dialog) {
        DialogViews().push_back(this);
        return;
    }
    // Writes still waiting are sent first, so the page behind a message box already shows what the
    // controller has set.
    platform::SetBeforeMessageBox([this] {
        if (document_) document_->Flush();
    });
    g_view = this;
    SetPageOpener([this](const std::string& name) { LoadFromResource(name); });
}

// The order matters: the zoom is restored while the view still exists, signals are disconnected
// before members go so that no callback reaches a dead object, and the document is released before
// the view it was made from.
CExSetupView::~CExSetupView() {
    if (role_ == Role::Dialog) {
        auto& views = DialogViews();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    } else {
        // Wire has set the zoom to 2 in the view and in the registry; this puts back the user's
        // own setting.
        if (savedZoom_ && *savedZoom_ != 2) SetZoom(*savedZoom_);
        platform::SetBeforeMessageBox(nullptr);
    }
    // Another view may have become the main one since, and its hooks are then left alone.
    if (g_view == this) {
        g_view = nullptr;
        SetPageOpener(nullptr);
    }
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    for (auto& event : queue_)
        if (event.decision) g_object_unref(event.decision);
    document_.reset();
    g_object_unref(view_);
}

GtkWidget* CExSetupView::Widget() const { return GTK_WIDGET(view_); }

std::string CExSetupView::PageUrl(std::string_view name) {
    return std::string("res://") + kModuleName + "/" + std::string(name);
}

void CExSetupView::Navigate(const std::string& url) {
    // Writes meant for the present page must go out before the load, since OnLoadChanged discards
    // whatever is left once the new page is committed.
    if (document_) document_->Flush();
    loading_ = true;  // busy from now on, not only once the engine reports the start
    webkit_web_view_load_uri(view_, url.c_str());
}

void CExSetupView::LoadFromResource(std::string_view name) {
    // Remembered so that a dialog whose page process ends can load the same page again.
    if (role_ == Role::Dialog) homePage_ = name;
    Navigate(PageUrl(name));
}

// The leave path goes through the queue like any event, so it waits for a handler that is still
// running. If none is, the callback has already run when this returns.
void CExSetupView::LeavePage(std::function<void()> then) {
    PageEvent close;
    close.kind = PageEvent::Close;
    close.then = std::move(then);
    Enqueue(std::move(close));
}

// A missing value or one above 4 reads as 2, so the result is always a valid index into
// kZoomLevels.
int CExSetupView::GetZoom() const {
    const auto v = platform::Registry::Current().ReadDword(kZoomKey, "TextSize");
    return v && *v <= 4 ? static_cast<int>(*v) : 2;
}

// Changes the view and the stored setting together; a number outside 0 to 4 changes neither.
void CExSetupView::SetZoom(int zoom) {
    if (zoom < 0 || zoom > 4) return;
    webkit_web_view_set_zoom_level(view_, kZoomLevels[zoom]);
    auto& registry = platform::Registry::Current();
    registry.CreateKey(kZoomKey);
    registry.WriteDword(kZoomKey, "TextSize", static_cast<std::uint32_t>(zoom));
}

void CExSetupView::ShowTipOfTheDay() {
    // tipOpen_ blocks a second call made while the dialog function is still running.
    if (tipOpen_ || !tipDialog_) return;
    tipOpen_ = true;
    tipDialog_();
    tipOpen_ = false;
}

// The event being handled has already left the queue, so dispatching_ is needed to count it.
bool CExSetupView::IsBusy() const { return loading_ || dispatching_ || !queue_.empty(); }

// An empty queue does not prove that the page has nothing on its way, so a numbered ping is sent
// through it and the view counts as idle only when that number has come back. False means the time
// ran out first.
bool CExSetupView::WaitUntilIdle(int timeoutMs) {
    // The clock counts in microseconds: 500 ms become 500000.
    const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    static int ping = 0;
    while (g_get_monotonic_time() < deadline) {
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        if (IsBusy()) {
            g_main_context_iteration(nullptr, TRUE);
            continue;
        }
        // Everything the page sent before the ping comes back is handled by then.
        const int n = ++ping;
        if (!document_->EvaluateString("String(__vx.ping(" + std::to_string(n) + "))")) {
            g_usleep(2000);  // no page yet
            continue;
        }
        // The main loop is polled without blocking, with a short sleep when there is nothing to
        // do, so the deadline is checked even if no answer comes.
        while (lastPing_ < n && g_get_monotonic_time() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
        }
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        // The answer may have brought new work with it; in that case the loop starts over with a
        // fresh ping.
        if (!IsBusy() && lastPing_ >= n) return true;
    }
    return false;
}

void CExSetupView::SetExtraPageFolder(std::filesystem::path folder) { g_extraPages = std::move(folder); }

// Dialogs are added at the end, so the last one is the newest.
CExSetupView* CExSetupView::TopDialogView() { return DialogViews().empty() ? nullptr : DialogViews().back(); }

// 0 only asks for kDataChangedMessage and touches nothing. 2 and 3 run the hook first and then
// click "bk_changed" on the page, the name the sink maps to OnBackupModeChanged. Other values do
// nothing and return 0.
long CExSetupView::OnDataChanged(unsigned long wParam) {
    if (wParam == 0) return kDataChangedMessage;
    if (wParam == 2 || wParam == 3) {
        if (dataChangedHook_) dataChangedHook_();
        document_->FireElementEvent("bk_changed", "CLICK");
        document_->Flush();
    }
    return 0;
}

// A load is busy from its start to its finish, and WebKit reports the finish after a failed load
// too, so loading_ does not stay set. The commit is the point where the old page gives way:
// leaveApproved_ is cleared there because the new page needs a leave path of its own.
void CExSetupView::OnLoadChanged(int event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            loading_ = true;
            break;
        case WEBKIT_LOAD_COMMITTED:
            // The old page is gone: its wiring and any writes meant for it.
            document_->Discard();
            form_.clear();
            dispatchForm_.clear();
            leaveApproved_ = false;
            break;
        case WEBKIT_LOAD_FINISHED:
            loading_ = false;
            break;
        default:
            break;
    }
}

// Settings are read from the registry for each job, so changes count from the next one. After the
// dialog, comparing the two counters tells whether the job is still running, as "finished" may
// already have arrived; a cancelled job is counted as ended by hand.
void CExSetupView::OnPrint(WebKitPrintOperation* operation) {
    ++printsRequested_;
    printError_.clear();
    const platform::PageSetupValues values = platform::ReadPageSetup(platform::Registry::Current());
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view_), values.printBackground);
    GtkPageSetup* setup = platform::MakePageSetup(values);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
    // The target file is taken and cleared in one step, so it applies to this job alone and the
    // next one shows the dialog again.
    const std::optional<std::filesystem::path> file = std::exchange(printToFile_, std::nullopt);
    GtkPrintSettings* settings = platform::MakePrintSettings(file);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    g_signal_connect(operation, "finished", G_CALLBACK(ViewSignals::PrintFinished), nullptr);
    g_signal_connect(operation, "failed", G_CALLBACK(ViewSignals::PrintFailed), nullptr);
    if (file) {
        // Marked busy before printing starts, so that the end of the job always finds the mark to
        // remove.
        printBusy_.emplace();
        webkit_print_operation_print(operation);
        return;
    }
    // The dialog starts from the page-setup values; a cancelled dialog prints nothing.
    if (webkit_print_operation_run_dialog(operation, GetMainWindowHandle()) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
        ++printsEnded_;
    else if (printsEnded_ < printsRequested_)
        printBusy_.emplace();  // until the job is handed to the printer
}

// FALSE lets the navigation go ahead at once, TRUE holds it until Handle answers the decision.
// Once a leave is approved, further navigations pass freely until the new page is committed, so
// one page does not run its leave path twice. Addresses outside the res scheme also pass without
// one.
bool CExSetupView::DecideNavigation(WebKitPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    // The first page and pages without a controller are left at once.
    if (leaveApproved_ || form_.empty() || !PageController(dispatchForm_) || (uri && !g_str_has_prefix(uri, "res:")))
        return FALSE;
    // The decision has to outlive this signal, so the event takes a reference of its own.
    g_object_ref(decision);
    PageEvent leave;
    leave.kind = PageEvent::Leave;
    leave.decision = decision;
    Enqueue(std::move(leave));
    return TRUE;
}

// Called from inside a handler, this only adds to the queue; the Drain already running picks the
// event up afterwards.
void CExSetupView::Enqueue(PageEvent event) {
    queue_.push_back(std::move(event));
    if (!dispatching_) Drain();
}

void CExSetupView::Drain() {
    // Events are handled one at a time, in order; events that arrive while a
    // handler waits (for a page read or a message box) wait their turn.
    dispatching_ = true;
    while (!queue_.empty()) {
        // Moved out and removed before handling, because the handler may add further events to the
        // queue.
        PageEvent event = std::move(queue_.front());
        queue_.pop_front();
        Handle(event);
    }
    dispatching_ = false;
}

// Runs at each readiness change, so its steps must bear repeating.
void CExSetupView::Wire(const std::string& form, const std::string& dispatchForm) {
    WritePrintSettings();
    SetPrintBackground(true);
    // Read once, before SetZoom overwrites the stored value; read later it would give 2 and the
    // user's setting would be lost.
    if (!savedZoom_) savedZoom_ = GetZoom();
    if (*savedZoom_ != 2 || webkit_web_view_get_zoom_level(view_) != kZoomLevels[2]) SetZoom(2);
    form_ = form;
    dispatchForm_ = dispatchForm;
}

void CExSetupView::Handle(PageEvent& event) {
    WebPageDocument& doc = *document_;
    if (role_ == Role::Dialog) {
        // A dialog's page has no controller: its events reach nothing.
        if (event.kind == PageEvent::Ready) ++readinessChangesHandled_;
        if (event.kind == PageEvent::Ping) lastPing_ = event.token;
        if (event.kind == PageEvent::Leave) {
            // The navigation is allowed straight away, there being nothing to save.
            webkit_policy_decision_use(event.decision);
            g_object_unref(event.decision);
        }
        if (event.kind == PageEvent::Close && event.then) event.then();
        return;
    }
    switch (event.kind) {
        case PageEvent::Ready:
            // One document reports several readiness changes under the same key, and BeginDocument
            // must run only for the first of them.
            if (event.documentKey != documentKey_) {
                documentKey_ = event.documentKey;
                doc.BeginDocument();
            }
            Wire(event.form, event.dispatchForm);
            // A page without a form of the program (the notice for a missing
            // page) carries the program's own title.
            if (event.form.empty()) platform::SetMainWindowTitle(" Vexlo");
            if (!dispatchForm_.empty()) CExSetupSink::OnReadyStateChange(doc, dispatchForm_);
            ++readinessChangesHandled_;
            // The tip appears once at most in a view's life, on the first page to load completely.
            // A missing setting counts as on; with "0" the flag stays unset and the setting is
            // read again at the next page.
            if (event.complete && !tipShown_ &&
                platform::Registry::Current().ReadString(platform::kTipKey, "ShowTip").value_or("1") != "0") {
                tipShown_ = true;
                ShowTipOfTheDay();
            }
            break;
        case PageEvent::Click: {
            // The value travels with the event because the element may have changed while the
            // click waited in the queue.
            PageElement source(doc, event.token, event.name, event.image, event.value);
            CExSetupSink::OnClick(doc, source, dispatchForm_);
            break;
        }
        case PageEvent::Change: {
            PageElement source(doc, event.token, event.name, false);
            CExSetupSink::OnSelect(doc, source, dispatchForm_);
            break;
        }
        case PageEvent::Leave:
            // The leave path comes before the decision is used, since using it lets the navigation
            // replace the page the controller still has to read.
            RunLeavePath();
            leaveApproved_ = true;
            webkit_policy_decision_use(event.decision);
            g_object_unref(event.decision);
            break;
        case PageEvent::Close:
            // A page already left for another has had its leave path.
            if (!leaveApproved_) RunLeavePath();
            if (event.then) event.then();
            break;
        case PageEvent::Ping:
            lastPing_ = event.token;
            break;
    }
}

void CExSetupView::RunLeavePath() {
    // The controller sees the page it is leaving and may still read and save it.
    CQuenbyDB* controller = form_.empty() ? nullptr : PageController(dispatchForm_);
    if (!controller) return;
    WebPageDocument& doc = *document_;
    // The bridge answers "-1" when the page has no such element; the controller is then not
    // called.
    const auto token = doc.EvaluateString("String(__vx.token('before_unload'))");
    if (token && *token != "-1") {
        PageElement source(doc, std::stoi(*token), "before_unload", false);
        controller->OnBeforeUnload(&source, &doc, 0);
        // The controller's last writes are sent now, while the page they are meant for is still
        // shown.
        doc.Flush();
    }
}

// True means the page never sees the key. Escape is always kept from it; with Control held only C,
// V, X and Z pass, so Ctrl+P is swallowed while a plain P is not.
bool IsKeySwallowed(unsigned keyval, bool control) {
    if (keyval == GDK_KEY_Escape) return true;
    if (!control) return false;
    // Lowering the key lets the four letters pass with Shift or Caps Lock on as well.
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_c: case GDK_KEY_v: case GDK_KEY_x: case GDK_KEY_z:
            return false;
        default:
            return true;
    }
}

// Null before the main view is made and after it is destroyed, so callers test it.
CExSetupView* GetView() { return g_view; }

GtkWindow* GetMainWindowHandle() { return platform::MainWindow(); }

}  // namespace vexlo
