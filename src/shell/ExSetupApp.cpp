#include "ExSetupApp.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <clocale>
#include <filesystem>
#include <iostream>

#include "ExportRun.h"
#include "MainFrame.h"
#include "MealAlarms.h"
#include "PageDialogs.h"
#include "PageControllers.h"
#include "Splash.h"
#include "StartupData.h"
#include "StartupTimes.h"
#include "TipDialog.h"
#include "WorkingFolder.h"
#include "data/ChangeFeed.h"
#include "data/DataSource.h"
#include "data/DbSession.h"
#include "data/NormalModeRestore.h"
#include "handheld/DesktopSoftware.h"
#include "pagehost/ExSetupSink.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/HostRequests.h"
#include "platform/Dialogs.h"
#include "platform/AppIcon.h"
#include "platform/AppId.h"
#include "platform/MessageBox.h"
#include "platform/Tray.h"
#include "platform/WindowChannel.h"

namespace vexlo::shell {

namespace {
gboolean OnChannelReadable(gint, GIOCondition, gpointer data) {
    static_cast<platform::WindowChannel*>(data)->HandlePending();
    return G_SOURCE_CONTINUE;
}

}  // namespace

CExSetupApp::CExSetupApp() = default;

CExSetupApp::~CExSetupApp() {
    splash_.reset();
    CExSetupSink::SetDialogEntryPoints({}, {});
    platform::SetDialogsClosing(false);  // a later start in this process shows its dialogs
    if (channelSource_) g_source_remove(channelSource_);
    if (openSource_) g_source_remove(openSource_);
    if (otherDeskRetry_) g_source_remove(otherDeskRetry_);
    otherDesks_.reset();
    if (mainFrame_) mainFrame_->SetAlarms(nullptr);  // the tray menu no longer asks them
    alarms_.reset();
    view_.reset();
    mainFrame_.reset();  // the tray icon goes with the frame
    if (frame_) gtk_widget_destroy(GTK_WIDGET(frame_));
    controllers_.reset();  // last, as static destruction would
}

int CExSetupApp::Run(const platform::CommandLine& commandLine) {
    const int status = Start(commandLine);
    if (status != kRunning) return status;
    // An Exit handled while the program was starting (in a loop before the
    // main loop: the splash being drawn, a start-up message) has already
    // ended the run: there is no later request to wait for.
    if (!exitRequested_) gtk_main();
    return 0;
}

int CExSetupApp::Start(const platform::CommandLine& commandLine) {
    MarkStartupStep("main");
    if (!commandLine.ok()) {
        std::cerr << "vexlo: " << commandLine.error << "\n";
        return 2;
    }
    // A server chosen for this run stands in for the setting.
    if (commandLine.dataSource) SetServerForThisRun(*commandLine.dataSource);
    if (commandLine.exportRun()) return RunCsvExport(commandLine);
    const bool screenshot = commandLine.pageRun();
    // A relative picture or PDF file is relative to the folder the program
    // was started in, not to the working folder it enters.
    auto absoluteFile = [](const std::optional<std::string>& file) {
        if (!file) return std::string();
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(*file, ec);
        return ec ? *file : absolute.string();
    };
    const std::string screenshotFile = absoluteFile(commandLine.screenshotFile);
    const std::string printFile = absoluteFile(commandLine.printPdfFile);

    // A second start hands over to the first and ends.
    channel_ = std::make_unique<platform::WindowChannel>();
    std::string channelError;
    if (!screenshot) {
        const auto status = channel_->Listen(platform::kMainWindowClass,
                                             [this](unsigned msg, unsigned long w, long l) {
                                                 return OnWindowMessage(msg, w, l);
                                             });
        if (status == platform::ListenStatus::AlreadyRunning) {
            const unsigned long how = commandLine.automationServer() ? platform::kSecondStartAutomation
                                      : commandLine.shellMin           ? platform::kSecondStartHidden
                                                                       : platform::kSecondStartPlain;
            platform::SendMessage(platform::kMainWindowClass, platform::kBringForwardMessage, how, 0);
            return 0;
        }
        if (status != platform::ListenStatus::Ok)
            channelError = channel_->Error().empty() ? "the message channel cannot be opened" : channel_->Error();
    }

    // The splash's picture is drawn while GTK starts.
    if (!screenshot && !commandLine.automationServer()) Splash::DrawPictureAhead();
    // One desktop identity: windows carry the application id as their class
    // (from the first, the splash, on) and its icon (below).
    MarkStartupStep("channel");
    platform::SetProgramName();
    gtk_init(nullptr, nullptr);
    gdk_set_program_class(platform::kAppId);
    ReportStartupTimesWhenAsked();
    MarkStartupStep("gtk");
    // GTK takes the user's locale; numbers in pages and files are always C.
    std::setlocale(LC_NUMERIC, "C");
    // The icon, which an installation puts into the icon theme beside the
    // delivered files (<prefix>/share/icons, the build's share/icons), before
    // the first window that shows it: the theme takes a moment to read, which
    // a start gives the page's process first (below).
    bool iconSet = false;
    const auto useProgramIcon = [&iconSet] {
        if (iconSet) return;
        iconSet = true;
        std::filesystem::path delivery = DeliveryFolder().lexically_normal();
        if (!delivery.has_filename()) delivery = delivery.parent_path();
        platform::UseProgramIcon(delivery.parent_path() / "icons");
    };
    // A screenshot run ends at once: it leaves no HotSync manager behind.
    if (screenshot) {
        handheld::SetHotSyncManagerStarts(false);
        // Nobody is there to answer: a message (a start-up failure, a
        // report's "Not Yet Performed") must not hold the run, and no answer
        // may change anything. Its text goes to standard error.
        platform::SetMessageBoxHook([](const platform::MessageBoxRequest& request) -> std::optional<int> {
            std::cerr << "vexlo: message \"" << request.text << "\" answered without a person\n";
            switch (request.Buttons()) {
                case platform::MB_OK: return platform::IDOK;
                case platform::MB_YESNO: return platform::IDNO;
                default: return platform::IDCANCEL;
            }
        });
    }

    // Without its channel the program cannot tell that it runs already, nor
    // hear the Exit command of an uninstall: never so without a word.
    if (!channelError.empty()) {
        std::cerr << "vexlo: cannot make sure that it runs only once: " << channelError << "\n";
        useProgramIcon();
        const int answer = platform::MessageBoxUnowned(
            "Vexlo cannot make sure that it runs only once: " + channelError +
                ".\n\nStart it anyway? A second start would then open a second program, and every meal alarm "
                "would come twice.",
            platform::MB_YESNO | platform::MB_ICONWARNING);
        if (answer != platform::IDYES) return 1;
    }

    // The working folder is the current directory from now on; the data is
    // made ready in it on a thread of its own (StartupData) while a window
    // comes at once: the splash, then the main window, still hidden, with the
    // start page loading in its web process. Nothing of the page is handled
    // before the controllers are there: the main loop does not run until then
    // (a start-up failure discards the page before its message,
    // ShowStartupError).
    const auto folder = DefaultWorkingFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || chdir(folder.c_str()) != 0) {
        ShowStartupError("Cannot enter the working folder " + folder.string());
        return 1;
    }
    // A person can go on after a photo folder that could not be restored (the
    // next start tries again); a picture of a page taken meanwhile would show
    // the wrong photos.
    StartupData data(folder, screenshot);
    if (!screenshot && !commandLine.automationServer()) {
        CreateFrameAndView(true);
        view_->LoadFromResource("START.HTM");
        startPageRequested_ = true;
        MarkStartupStep("load");
    }
    useProgramIcon();
    MarkStartupStep("icon");
    auto prepared = data.Wait();
    MarkStartupStep("data");
    SetStartupErrorReporter([](const std::string& message) {
        platform::MessageBoxUnowned(message, platform::MB_OK | platform::MB_ICONERROR);
    });
    for (const auto& message : prepared.messages) ShowStartupError(message);
    if (prepared.stopped) return 1;
    if (prepared.failure) {
        ShowStartupError(*prepared.failure);
        return 1;
    }
    controllers_ = std::move(prepared.controllers);
    if (!screenshot) WatchOtherDesks();

    if (channel_->IsListening())
        channelSource_ = g_unix_fd_add(channel_->Fd(), G_IO_IN, OnChannelReadable, channel_.get());

    if (screenshot) {
        const std::string page = commandLine.pageName.value_or("START.HTM");
        if (!screenshotFile.empty()) {
            const int status = TakeScreenshot(screenshotFile, page);
            if (status != 0 || printFile.empty()) return status;
        }
        return PrintPage(printFile, page);
    }

    // As an automation server the program runs without a window, reachable
    // through its window-message channel.
    if (!commandLine.automationServer() && !OpenMainWindow(commandLine.shellMin)) return 1;
    return kRunning;
}

void CExSetupApp::WatchOtherDesks() {
    const auto server = ServerConnectionString();
    if (!server) return;
    {
        DbSession session;
        // Only a server session gets triggers (the working file has none to give).
        std::string error;
        if (session.ServerSession() != 0 && !EnsureChangeTriggers(session, &error))
            std::cerr << "vexlo: saves of other desks will not be shown until a restart: " << error << "\n";
    }
    otherDesks_ = std::make_unique<ChangeWatch>(*server, [this] { OtherDeskSaved(); });
}

void CExSetupApp::OtherDeskSaved() {
    if (otherDeskRetry_ || !view_) return;  // a refresh is already waiting
    // A save on this desk or its answer to leaving the page ends the edits;
    // until then the page keeps them (a save of a record the other desk
    // changed is refused and says so).
    if (view_->IsBusy() || view_->Document().GetHiddenValue("save_move") == "1") {
        otherDeskRetry_ = g_timeout_add(
            500,
            +[](gpointer data) -> gboolean {
                auto* app = static_cast<CExSetupApp*>(data);
                app->otherDeskRetry_ = 0;
                app->OtherDeskSaved();
                return G_SOURCE_REMOVE;
            },
            this);
        return;
    }
    // The same handling as the synchronisation's data-changed message.
    OnWindowMessage(kDataChangedMessage, 2, 0);
}

void CExSetupApp::ShowStartupError(const std::string& message) {
    if (splash_) splash_->Close();  // a pop-up: it would stand in front of the message
    // The message box runs the main loop: the start page loading meanwhile
    // would reach a database that is not ready (or not usable).
    if (frame_) {
        view_.reset();
        platform::SetMainWindow(nullptr);
        gtk_widget_destroy(GTK_WIDGET(frame_));
        g_object_unref(frame_);
        frame_ = nullptr;
        startPageRequested_ = false;
    }
    platform::MessageBoxUnowned(message, platform::MB_OK | platform::MB_ICONERROR);
}

bool CExSetupApp::OpenMainWindow(bool startHidden) {
    // A splash once per start (not again after a start-up message).
    if (!frame_) CreateFrameAndView(!splash_);
    // The start page first: it loads in its web process while the tray and
    // the meal alarms are set up; its load is handled once the main loop runs.
    if (!startPageRequested_) view_->LoadFromResource("START.HTM");
    startPageRequested_ = false;
    SetUpMainWindow(startHidden);
    return true;
}

void CExSetupApp::CreateFrameAndView(bool withSplash) {
    if (withSplash) {
        splash_ = std::make_unique<Splash>();
        MarkStartupStep("splash");
    }
    frame_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    g_object_ref_sink(frame_);
    gtk_window_set_title(frame_, " Vexlo");
    gtk_window_set_default_size(frame_, 600, 575);
    gtk_window_move(frame_, 0, 0);
    platform::SetMainWindow(frame_);
    view_ = std::make_unique<CExSetupView>();
    gtk_container_add(GTK_CONTAINER(frame_), view_->Widget());
    gtk_widget_show(view_->Widget());
    MarkStartupStep("view");
}

void CExSetupApp::SetUpMainWindow(bool startHidden) {
    // The frame with its tray icon, then the meal alarms.
    mainFrame_ = std::make_unique<CMainFrame>(*this, frame_);
    MarkStartupStep("mainframe");
    // The tip waits for nobody: the splash goes when it comes.
    view_->SetTipDialog([this] {
        if (splash_) splash_->Close();
        ShowTipDialog();
    });
    alarms_ = std::make_unique<CMealAlarms>();
    alarms_->SetBeforeDialog([this](const std::string& text) {
        if (mainFrame_->IsShown()) gtk_window_present(frame_);
        else platform::ShowDesktopNotification("Meal Alarm", text);
    });
    mainFrame_->SetAlarms(alarms_.get());
    MarkStartupStep("alarms");
    // The handheld side changed the data: the same stop and one-second wait
    // as after a write of the meal log.
    view_->SetDataChangedHook([] { RescheduleMealAlarmsAfterWrite(); });
    CExSetupSink::SetDialogEntryPoints([] { ShowAboutDialog(); }, [] { ShowUtilityDialog(); });
    // The close button only hides the program; the tray's Exit ends it.
    g_signal_connect(frame_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer app) -> gboolean {
                         static_cast<CExSetupApp*>(app)->mainFrame_->OnClose();
                         return TRUE;
                     }),
                     this);
    if (!startHidden) {
        gtk_window_maximize(frame_);
        gtk_widget_show(GTK_WIDGET(frame_));
        busy_.emplace();
        g_signal_connect(view_->Widget(), "load-changed",
                         G_CALLBACK(+[](WebKitWebView* web, WebKitLoadEvent event, gpointer app) {
                             if (event != WEBKIT_LOAD_FINISHED) return;
                             static_cast<CExSetupApp*>(app)->busy_.reset();
                             g_signal_handlers_disconnect_by_data(web, app);
                         }),
                         this);
    }
}

void CExSetupApp::BringForward() {
    if (!frame_) return;
    if (gtk_widget_get_visible(GTK_WIDGET(frame_))) {
        gtk_window_deiconify(frame_);
    } else {
        gtk_window_maximize(frame_);
        gtk_widget_show(GTK_WIDGET(frame_));
    }
    gtk_window_present(frame_);
    // A dialog of the program (a message box, an alarm) comes in front of it.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* window = GTK_WINDOW(w->data);
        if (window != frame_ && gtk_window_get_transient_for(window) == frame_ &&
            gtk_widget_get_visible(GTK_WIDGET(window)))
            gtk_window_present(window);
    }
    g_list_free(windows);
}

void CExSetupApp::Exit() {
    if (leaving_ || exitRequested_) return;  // a second request while the first asks
    leaving_ = true;
    // An alarm, tip, About or Utility dialog open now (each waits in a loop of
    // its own, the About and Utility dialogs inside the page's click) closes
    // first, and none opens any more: then the page can be left and the
    // program ends. Those dialogs hold nothing to save.
    platform::SetDialogsClosing(true);
    if (view_) view_->LeavePage([this] { EndMainLoop(); });
    else EndMainLoop();
}

void CExSetupApp::EndMainLoop() {
    leaving_ = false;
    exitRequested_ = true;
    platform::SetDialogsClosing(true);  // also when the run ends without Exit
    if (!busy_) busy_.emplace();        // ending takes a moment: the pages let go of the database
    // Before the main loop runs (an Exit during start-up) Run does not enter it.
    if (gtk_main_level() > 0) gtk_main_quit();
}

long CExSetupApp::OnWindowMessage(unsigned msg, unsigned long wParam, long) {
    if (msg == platform::kBringForwardMessage) {
        if (frame_) {
            BringForward();
        } else if (wParam != platform::kSecondStartAutomation && !openSource_) {
            // Without a window (an automation server) the program opens it
            // now, once the second start has its answer.
            secondStartHidden_ = wParam == platform::kSecondStartHidden;
            openSource_ = g_idle_add(
                +[](gpointer data) -> gboolean {
                    auto* app = static_cast<CExSetupApp*>(data);
                    app->openSource_ = 0;
                    if (!app->frame_ && app->OpenMainWindow(app->secondStartHidden_) && !app->secondStartHidden_)
                        gtk_window_present(app->frame_);
                    return G_SOURCE_REMOVE;
                },
                this);
        }
        return 1;
    }
    if (msg == kWmCommand && wParam == kExitCommand) {
        // Answer first; the loop ends once the reply is on its way.
        g_idle_add(
            +[](gpointer app) -> gboolean {
                static_cast<CExSetupApp*>(app)->Exit();
                return G_SOURCE_REMOVE;
            },
            this);
        return 0;
    }
    if (msg == kDataChangedMessage) return view_ ? view_->OnDataChanged(wParam) : 0;
    return 0;
}

bool CExSetupApp::ShowPageAlone(const std::string& page) {
    // A screenshot and a print of one run share the window and the page.
    if (!frame_) {
        // A person reaches every page through the start page, which makes the
        // default user of a new database; a page shown alone must not fill
        // in records of nobody (user 0) instead.
        EnsureDefaultUser();
        // A picture of a page: no splash, tip or alarm may stand in front of it.
        CreateFrameAndView(false);
        gtk_widget_show(GTK_WIDGET(frame_));
        gtk_window_unmaximize(frame_);
        gtk_window_resize(frame_, 1280, 900);
        view_->LoadFromResource(page);
    }
    if (view_->WaitUntilIdle(30000)) return true;
    std::cerr << "vexlo: the page " << page << " did not finish loading\n";
    return false;
}

int CExSetupApp::PrintPage(const std::string& file, const std::string& page) {
    if (!ShowPageAlone(page)) return 1;
    const int requested = view_->PrintsRequested();
    view_->PrintNextToFile(file);
    // As the menu bar's "Print..." does; a page without it prints as it is.
    view_->Document().EvaluateString(
        "(typeof print_report === 'function' ? print_report() : window.print()), 'printing'");
    if (view_->PrintsRequested() == requested) {
        std::cerr << "vexlo: the page " << page << " did not ask to print\n";
        return 1;
    }
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (view_->PrintsEnded() == 0 && view_->LastPrintError().empty() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    if (view_->PrintsEnded() == 0) {
        std::cerr << "vexlo: printing " << page << " failed: "
                  << (view_->LastPrintError().empty() ? "it did not end" : view_->LastPrintError()) << "\n";
        return 1;
    }
    return 0;
}

int CExSetupApp::TakeScreenshot(const std::string& file, const std::string& page) {
    if (!ShowPageAlone(page)) return 1;
    struct Shot {
        cairo_surface_t* surface = nullptr;
        bool done = false;
    } shot;
    webkit_web_view_get_snapshot(
        view_->WebView(), WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* s = static_cast<Shot*>(data);
            s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            s->done = true;
        },
        &shot);
    while (!shot.done) g_main_context_iteration(nullptr, TRUE);
    if (!shot.surface) {
        std::cerr << "vexlo: could not render " << page << "\n";
        return 1;
    }
    const cairo_status_t status = cairo_surface_write_to_png(shot.surface, file.c_str());
    cairo_surface_destroy(shot.surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::cerr << "vexlo: could not write " << file << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vexlo::shell
