// Starting the program. A database that cannot be used is named and ends
// the run. The single-instance rule with a first instance that
// has no window (an automation server): a later start gets a window all the
// same; the first instance runs in this process, the second is the real
// program, started as a person would. And the start after a run that ended
// in backup mode: the photo folders come back, a failure is shown. And an
// Exit command that arrives while the program is still starting.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/QuenbyDB.h"
#include "pagehost/ExSetupView.h"
#include "platform/CommandLine.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/ExSetupApp.h"
#include "shell/Splash.h"
#include "shell/WorkingFolder.h"

namespace fs = std::filesystem;

namespace vexlo {
namespace {

// Runs the program with these arguments while the main loop keeps running
// here; returns its exit status, or -1.
int RunProgram(const std::vector<std::string>& args) {
    std::atomic<bool> done{false};
    int status = -1;
    std::thread starter([&] {
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(120);  // a program that waits for a person ends the test instead of holding it
            std::vector<std::string> words = {VEXLO_PROGRAM_PATH};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int raw = 0;
        if (pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) status = WEXITSTATUS(raw);
        done = true;
    });
    while (!done)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    starter.join();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    return status;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexlo-single-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "channel");
        chmod((root_ / "channel").c_str(), 0700);
        setenv("VEXLO_HOME", (root_ / "work").c_str(), 1);
        setenv("VEXLO_REGISTRY", (root_ / "registry").c_str(), 1);
        setenv("ODBCINI", (root_ / "odbc.ini").c_str(), 1);
        setenv("VEXLO_CHANNEL_DIR", (root_ / "channel").c_str(), 1);
        platform::Registry::SetCurrentLocation(root_ / "registry");
        auto& registry = platform::Registry::Current();
        registry.CreateKey(platform::kTipKey);
        registry.WriteString(platform::kTipKey, "ShowTip", "0");
        CQuenbyDB::ResetProcessStateForTests();
        previous_ = fs::current_path();
    }
    void TearDown() override {
        app_.reset();
        std::error_code ec;
        fs::current_path(previous_, ec);
        // Ends the synchronisation manager the program started.
        std::ofstream(root_ / "work" / "res" / "HotSync.close").put('\n');
        fs::remove_all(root_, ec);
    }
    void StartFirst(const std::vector<std::string>& args) {
        app_ = std::make_unique<shell::CExSetupApp>();
        ASSERT_EQ(app_->Start(platform::ParseCommandLine(args)), shell::CExSetupApp::kRunning);
    }
    [[nodiscard]] bool WindowShown() const {
        return app_->Frame() && gtk_widget_get_visible(GTK_WIDGET(app_->Frame()));
    }

    fs::path root_, previous_;
    std::unique_ptr<shell::CExSetupApp> app_;
};

class WindowlessFirst : public SingleInstance, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowlessFirst, PlainStartOpensItsWindow) {
    StartFirst({GetParam()});
    ASSERT_EQ(app_->Frame(), nullptr);
    EXPECT_EQ(RunProgram({}), 0);
    ASSERT_TRUE(WindowShown());
    ASSERT_TRUE(app_->View()->WaitUntilIdle(10000));
    EXPECT_EQ(app_->View()->Document().EvaluateString("document.forms[0].id"), "start");
    EXPECT_EQ(platform::MainWindowTitle(), " Vexlo");
    // From now on it is the program with a window: a later start brings it forward.
    EXPECT_EQ(RunProgram({}), 0);
    EXPECT_TRUE(WindowShown());
}

INSTANTIATE_TEST_SUITE_P(Flags, WindowlessFirst, ::testing::Values("-Embedding", "/automation"));

TEST_F(SingleInstance, HiddenStartOpensTheWindowHidden) {
    StartFirst({"-Embedding"});
    EXPECT_EQ(RunProgram({"-ShellMin"}), 0);
    ASSERT_NE(app_->Frame(), nullptr);
    EXPECT_FALSE(WindowShown());
    ASSERT_TRUE(app_->View()->WaitUntilIdle(10000));
    EXPECT_EQ(app_->View()->Document().EvaluateString("document.forms[0].id"), "start");
}

TEST_F(SingleInstance, AnotherAutomationStartLeavesItWithoutAWindow) {
    StartFirst({"-Embedding"});
    EXPECT_EQ(RunProgram({"-Automation"}), 0);
    EXPECT_EQ(app_->Frame(), nullptr);
}

TEST_F(SingleInstance, AnyStartBringsAWindowForward) {
    StartFirst({"-ShellMin"});
    ASSERT_NE(app_->Frame(), nullptr);
    ASSERT_FALSE(WindowShown());
    EXPECT_EQ(RunProgram({"-Embedding"}), 0);
    EXPECT_TRUE(WindowShown());
}

// The tray's Exit command (sent by an uninstall, say) handled while the
// program starts (while its splash is being drawn): the run ends instead of entering its
// main loop and waiting there for a request that will not come again.
TEST_F(SingleInstance, AnExitWhileStartingEndsTheRun) {
    app_ = std::make_unique<shell::CExSetupApp>();
    struct Watch {
        shell::CExSetupApp* app;
        bool beforeMainLoop = false;
        bool timedOut = false;
    } watch{app_.get()};
    g_timeout_add(
        1,
        +[](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            w->beforeMainLoop = gtk_main_level() == 0;
            w->app->OnWindowMessage(shell::kWmCommand, shell::kExitCommand, 0);
            return G_SOURCE_REMOVE;
        },
        &watch);
    const guint guard = g_timeout_add_seconds(
        30,
        +[](gpointer data) -> gboolean {
            static_cast<Watch*>(data)->timedOut = true;
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        &watch);
    EXPECT_EQ(app_->Run(platform::ParseCommandLine({"-ShellMin"})), 0);
    if (!watch.timedOut) g_source_remove(guard);
    EXPECT_TRUE(watch.beforeMainLoop);
    EXPECT_FALSE(watch.timedOut) << "the program stayed in its main loop after Exit";
    EXPECT_TRUE(app_->ExitRequested());
}

// The channel's folder cannot be had privately (another program left it open
// to everybody): the program says so and starts only when the person wants
// it anyway, never silently without its single-instance protection.
TEST_F(SingleInstance, WithoutItsChannelTheProgramSaysSoBeforeStarting) {
    const std::optional<std::string> runtime =
        std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
    const fs::path folder = root_ / "runtime" / "vexlo";
    fs::create_directories(folder);
    chmod(folder.c_str(), 0777);
    unsetenv("VEXLO_CHANNEL_DIR");
    setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    std::vector<platform::MessageBoxRequest> boxes;
    int answer = platform::IDNO;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& box) -> std::optional<int> {
        boxes.push_back(box);
        return answer;
    });

    app_ = std::make_unique<shell::CExSetupApp>();
    EXPECT_EQ(app_->Start(platform::ParseCommandLine({"-ShellMin"})), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(folder.string()), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].Buttons(), platform::MB_YESNO);
    EXPECT_EQ(boxes[0].Icon(), platform::MB_ICONWARNING);

    answer = platform::IDYES;
    app_ = std::make_unique<shell::CExSetupApp>();
    EXPECT_EQ(app_->Start(platform::ParseCommandLine({"-ShellMin"})), shell::CExSetupApp::kRunning);
    EXPECT_EQ(boxes.size(), 2u);

    platform::SetMessageBoxHook(nullptr);
    if (runtime) setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

class StartInBackupMode : public SingleInstance {
protected:
    void SetUp() override {
        SingleInstance::SetUp();
        work_ = root_ / "work";
        auto& registry = platform::Registry::Current();
        registry.CreateKey(platform::kZeltInfoKey);
        registry.WriteDword(platform::kZeltInfoKey, "IsBkMode", 1);
        registry.WriteString(platform::kZeltInfoKey, "UserInfo", kArchive);
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) -> std::optional<int> {
            boxes_.push_back(box);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        platform::SetMessageBoxHook(nullptr);
        SingleInstance::TearDown();
    }
    void Put(const std::string& file) {
        fs::create_directories((work_ / file).parent_path());
        std::ofstream(work_ / file) << file;
    }

    static constexpr const char* kArchive = "ZeltBKJohn_3_25_12_2006";
    fs::path work_;
    std::vector<platform::MessageBoxRequest> boxes_;
};

TEST_F(StartInBackupMode, CompletesARestoreThatStoppedBetweenItsMoves) {
    // The archive's photos went back, the working ones had not yet: there is
    // no images folder until the restore brings it back.
    Put(std::string(kArchive) + "/a.jpg");
    Put("tmpBkImages/w.jpg");
    StartFirst({"-Embedding"});
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(fs::exists(work_ / "images" / "w.jpg"));
    EXPECT_TRUE(fs::exists(work_ / "images" / "not.jpg"));  // the delivered files fill in what is missing
    EXPECT_TRUE(fs::exists(work_ / kArchive / "a.jpg"));
    EXPECT_FALSE(fs::exists(work_ / "tmpBkImages"));
    EXPECT_EQ(platform::Registry::Current().ReadDword(platform::kZeltInfoKey, "IsBkMode"), 0u);
}

TEST_F(StartInBackupMode, ShowsAFailedRestore) {
    Put("images/a.jpg");
    Put("tmpBkImages/w.jpg");
    Put(std::string(kArchive) + "/x.jpg");  // in the way
    Put("res/" + std::string(kArchive) + ".mdb");
    StartFirst({"-Embedding"});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Failed to restore normal mode");
    EXPECT_EQ(boxes_[0].caption, "Vexlo");
    EXPECT_EQ(boxes_[0].Icon(), platform::MB_ICONERROR);
    EXPECT_EQ(boxes_[0].Buttons(), platform::MB_OK);
    EXPECT_FALSE(boxes_[0].owned);
    EXPECT_TRUE(fs::exists(work_ / "images" / "a.jpg"));
    EXPECT_TRUE(fs::exists(work_ / "tmpBkImages" / "w.jpg"));
    EXPECT_EQ(platform::Registry::Current().ReadDword(platform::kZeltInfoKey, "IsBkMode"), 1u);
}

// The splash is the first window, before the data is touched; a message of
// the start then stands alone: the splash (a pop-up above every window) has
// gone, and the start page that was loading has been let go, so that none of
// it reaches a database that is not ready. A start that goes on after the
// message brings the page back.
TEST_F(StartInBackupMode, AFailedRestoreIsShownAfterTheSplashWithoutItOrAPageBehindIt) {
    Put("images/a.jpg");
    Put("tmpBkImages/w.jpg");
    Put(std::string(kArchive) + "/x.jpg");  // in the way
    Put("res/" + std::string(kArchive) + ".mdb");
    struct Seen {
        bool popupMapped = false;  // before the message
        bool popupShown = false;   // at the message
        bool mainWindow = false;   // at the message
    } seen;
    const gulong hook = g_signal_add_emission_hook(
        g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0,
        +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
            GObject* widget = static_cast<GObject*>(g_value_get_object(&params[0]));
            if (GTK_IS_WINDOW(widget) && gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP)
                static_cast<Seen*>(data)->popupMapped = true;
            return TRUE;
        },
        &seen, nullptr);
    platform::SetMessageBoxHook([this, &seen](const platform::MessageBoxRequest& box) -> std::optional<int> {
        boxes_.push_back(box);
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
            if (gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
                gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_POPUP)
                seen.popupShown = true;
        g_list_free(windows);
        seen.mainWindow = platform::MainWindow() != nullptr;
        return platform::IDOK;
    });
    StartFirst({"-ShellMin"});
    g_signal_remove_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), hook);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Failed to restore normal mode");
    EXPECT_TRUE(seen.popupMapped) << "no splash before the data was touched";
    EXPECT_FALSE(seen.popupShown) << "the splash stood in front of the message";
    EXPECT_FALSE(seen.mainWindow) << "the start page was loading behind the message";
    ASSERT_NE(app_->View(), nullptr);
    ASSERT_TRUE(app_->View()->WaitUntilIdle(10000));
    EXPECT_EQ(app_->View()->Document().EvaluateString("document.forms[0].id"), "start");
    EXPECT_EQ(platform::MainWindow(), app_->Frame());
}

// Nobody is there to answer the failure in a picture run: it ends the run
// with an error instead of waiting (or picturing the archive's photos).
TEST_F(StartInBackupMode, APictureRunEndsWithAnErrorWhenTheRestoreFails) {
    Put("images/a.jpg");
    Put("tmpBkImages/w.jpg");
    Put(std::string(kArchive) + "/x.jpg");  // in the way
    Put("res/" + std::string(kArchive) + ".mdb");
    const fs::path picture = root_ / "page.png";
    EXPECT_EQ(RunProgram({"--screenshot", picture.string()}), 1);
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_TRUE(fs::exists(work_ / "tmpBkImages" / "w.jpg"));
}

// A working database that cannot be used: the start names the file, ends
// the run, and leaves the file as it was.
struct Damage {
    const char* name;
    std::function<void(const fs::path& database, const fs::path& delivered)> make;
};

class StartWithAnUnusableDatabase : public SingleInstance, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        SingleInstance::SetUp();
        database_ = root_ / "work" / "res" / "KorvaneDB.mdb";
        fs::create_directories(database_.parent_path());
        GetParam().make(database_, shell::DeliveryFolder() / "res" / "KorvaneDB.mdb");
        before_ = Contents();
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) -> std::optional<int> {
            boxes_.push_back(box);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        platform::SetMessageBoxHook(nullptr);
        SingleInstance::TearDown();
    }
    [[nodiscard]] std::optional<std::string> Contents() const {
        if (!fs::is_regular_file(database_)) return std::nullopt;
        std::ifstream in(database_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path database_;
    std::optional<std::string> before_;
    std::vector<platform::MessageBoxRequest> boxes_;
};

TEST_P(StartWithAnUnusableDatabase, NamesTheFileAndEndsTheRun) {
    app_ = std::make_unique<shell::CExSetupApp>();
    EXPECT_EQ(app_->Start(platform::ParseCommandLine({})), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find(database_.string()), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[0].Icon(), platform::MB_ICONERROR);
    EXPECT_FALSE(boxes_[0].owned);
    EXPECT_EQ(app_->Frame(), nullptr);
    EXPECT_EQ(Contents(), before_);
}

TEST_P(StartWithAnUnusableDatabase, APictureRunEndsWithAnErrorInsteadOfWaiting) {
    const fs::path picture = root_ / "page.png";
    EXPECT_EQ(RunProgram({"--screenshot", picture.string()}), 1);
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_EQ(Contents(), before_);
}

void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

INSTANTIATE_TEST_SUITE_P(
    Damages, StartWithAnUnusableDatabase,
    ::testing::Values(
        Damage{"Garbage", [](const fs::path& db, const fs::path&) { WriteBytes(db, std::string(8192, 'x')); }},
        Damage{"Truncated",
               [](const fs::path& db, const fs::path& delivered) {
                   fs::copy_file(delivered, db);
                   fs::resize_file(db, fs::file_size(delivered) / 2);
               }},
        Damage{"Empty", [](const fs::path& db, const fs::path&) { WriteBytes(db, ""); }},
        Damage{"AFolder", [](const fs::path& db, const fs::path&) { fs::create_directory(db); }}),
    [](const ::testing::TestParamInfo<Damage>& damage) { return std::string(damage.param.name); });

}  // namespace
}  // namespace vexlo

namespace vexlo {
namespace {

// The splash the program shows first: its pop-up window, if one is shown.
GtkWindow* ShownPopup() {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
            gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_POPUP)
            found = GTK_WINDOW(w->data);
    g_list_free(windows);
    return found;
}

GtkProgressBar* FindBar(GtkWidget* widget) {
    if (GTK_IS_PROGRESS_BAR(widget)) return GTK_PROGRESS_BAR(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkProgressBar* bar = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !bar; c = c->next) bar = FindBar(GTK_WIDGET(c->data));
    g_list_free(children);
    return bar;
}

// The splash is on the screen when it has been made (the start goes on with
// the main loop held), fills its bar by tens on the main loop and closes
// itself after that; nothing of it waits for it.
TEST(Splash, IsOnTheScreenAtOnceFillsByTensAndClosesItself) {
    shell::Splash splash;
    ASSERT_TRUE(splash.IsOpen());
    GtkWindow* window = ShownPopup();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(window)));
    GtkProgressBar* bar = FindBar(GTK_WIDGET(window));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(gtk_progress_bar_get_fraction(bar), 0.0);
    std::vector<int> tens;
    g_signal_connect(bar, "notify::fraction", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                         const double fraction = gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(object));
                         static_cast<std::vector<int>*>(data)->push_back(static_cast<int>(fraction * 10 + 0.5));
                     }),
                     &tens);
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (splash.IsOpen() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    EXPECT_FALSE(splash.IsOpen());
    EXPECT_EQ(tens, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ShownPopup(), nullptr);
}

// Closed early (a message or the tip must be seen), it goes at once and
// its ticks stop with it.
TEST(Splash, ClosedEarlyItGoesAtOnce) {
    shell::Splash splash;
    ASSERT_NE(ShownPopup(), nullptr);
    splash.Close();
    EXPECT_FALSE(splash.IsOpen());
    EXPECT_EQ(ShownPopup(), nullptr);
    bool over = false;  // past its eleven ticks
    g_timeout_add(1000, +[](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
    }, &over);
    while (!over) g_main_context_iteration(nullptr, TRUE);
    splash.Close();  // again: nothing happens
    EXPECT_FALSE(splash.IsOpen());
}

GtkImage* FindImage(GtkWidget* widget) {
    if (GTK_IS_IMAGE(widget)) return GTK_IMAGE(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkImage* image = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !image; c = c->next) image = FindImage(GTK_WIDGET(c->data));
    g_list_free(children);
    return image;
}

// The splash's picture, as it shows it: its rows of pixels, and how many are white (its text).
std::pair<std::vector<std::string>, int> SplashPicture() {
    shell::Splash splash;
    GtkWindow* window = ShownPopup();
    if (!window) return {};
    GtkImage* image = FindImage(GTK_WIDGET(window));
    GdkPixbuf* pixbuf = image ? gtk_image_get_pixbuf(image) : nullptr;
    if (!pixbuf) return {};
    std::vector<std::string> rows;
    int white = 0;
    const int width = gdk_pixbuf_get_width(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
        const guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        rows.emplace_back(reinterpret_cast<const char*>(row), static_cast<std::size_t>(width * channels));
        for (int x = 0; x < width; ++x)
            white += row[x * channels] == 255 && row[x * channels + 1] == 255 && row[x * channels + 2] == 255;
    }
    return {rows, white};
}

// The start draws the splash's picture on a thread of its own while GTK starts: the splash
// shows the same picture, its text included, as one that draws it when it is made.
TEST(Splash, APictureDrawnAheadIsThePictureDrawnWhenItIsMade) {
    const auto drawnThen = SplashPicture();
    ASSERT_FALSE(drawnThen.first.empty());
    EXPECT_GT(drawnThen.second, 200) << "the picture's white text";
    shell::Splash::DrawPictureAhead();
    const auto drawnAhead = SplashPicture();
    EXPECT_EQ(drawnAhead.first, drawnThen.first);
    EXPECT_EQ(SplashPicture().first, drawnThen.first);  // and the next one draws its own again
}

}  // namespace
}  // namespace vexlo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
