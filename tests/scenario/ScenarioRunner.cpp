#include "ScenarioRunner.h"

#include <gtk/gtk.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ScenarioFile.h"
#include "handheldsim/HandheldState.h"
#include "platform/ProgramClock.h"
#include "platform/Timers.h"
#include "data/QuenbyDB.h"
#include "data/Value.h"
#include "pagehost/ExSetupView.h"
#include "platform/MainWindow.h"
#include "platform/ModalDialog.h"
#include "platform/Registry.h"
#include "platform/WindowChannel.h"
#include "shell/ExSetupApp.h"
#include "shell/WorkingFolder.h"
#include "support/PageDriver.h"

#ifndef VEXLO_PROGRAM_PATH
#define VEXLO_PROGRAM_PATH "vexlo"
#endif

namespace fs = std::filesystem;

namespace vexlo::scenario {

namespace {

struct StepFailure {
    std::string what;
};

[[noreturn]] void Fail(const std::string& what) { throw StepFailure{what}; }

bool YesNo(const std::string& word);

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

void Require(const Step& step, size_t count) {
    if (step.args.size() < count)
        Fail(step.verb + " needs " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
}

std::string IconName(unsigned icon) {
    switch (icon) {
        case platform::MB_ICONERROR: return "error";
        case platform::MB_ICONQUESTION: return "question";
        case platform::MB_ICONWARNING: return "warning";
        case platform::MB_ICONINFORMATION: return "information";
        default: return "none";
    }
}

// Runs the main loop while `work` runs on another thread (a peer talking to
// the program through its window-message channel must not block the program).
template <typename Work>
void WhileLoopRuns(Work&& work) {
    std::atomic<bool> done{false};
    std::thread peer([&] {
        work();
        done = true;
    });
    while (!done) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    peer.join();
}

class Scenario {
public:
    Scenario(fs::path root, fs::path invokedFrom)
        : root_(std::move(root)), work_(root_ / "work"), invokedFrom_(std::move(invokedFrom)) {
        platform::SetModalDialogHook(
            [this](GtkWidget* dialog, const std::function<bool()>& isOpen) { DriveDialog(dialog, isOpen); });
    }

    void Run(const Step& step);
    // Runs the steps in order; the steps after one that opens a modal dialog
    // run inside that dialog's loop until it closes.
    void RunAll(const std::vector<Step>& steps, const std::function<void(int line)>& beforeStep);
    [[nodiscard]] int Line() const { return line_; }
    void Finish() {
        if (recorder_) CheckUnanswered();
    }
    ~Scenario() {
        platform::SetModalDialogHook(nullptr);
        driver_.reset();
        app_.reset();
        recorder_.reset();
    }

private:
    using Handler = void (Scenario::*)(const Step&);
    static const std::map<std::string, Handler>& Handlers();
    static bool IsPageStep(const std::string& verb);

    void EnsureStarted() {
        if (app_) return;
        if (ended_) Fail("the program has ended; start it again with start");
        Start({});
    }
    // Waits until the page's handlers have finished, unless a step runs
    // inside a modal dialog (its handler is still running).
    void Settle() {
        if (driver_ && dialogDepth_ == 0) driver_->WaitIdle();
    }
    void RunNext();
    void DriveDialog(GtkWidget* dialog, const std::function<bool()>& isOpen);
    GtkWidget* OpenDialog();
    // After a request to end the program: waits until it has ended (its leave
    // path answered), then lets it go as its process would.
    bool WaitForEnd(GtkWindow* window);
    void EndProgram();
    testing::PageDriver& Driver() {
        EnsureStarted();
        return *driver_;
    }
    void Act(const std::string& error) {
        if (!error.empty()) Fail(error);
        CheckUnanswered();
    }
    void CheckUnanswered() {
        if (auto unanswered = recorder_->TakeUnanswered()) Fail(*unanswered);
    }
    std::vector<std::vector<std::string>> Sql(const fs::path& database, const std::string& statement);

    void Start(const Step&);
    void Clock(const Step&);
    void SqlStep(const Step&);
    void Mkdir(const Step&);
    void WriteFile(const Step&);
    void RegistryStep(const Step&);
    void Open(const Step&);
    void Click(const Step& s) { Require(s, 1); Act(Driver().Click(s.args[0])); }
    void Choose(const Step& s) { Require(s, 2); Act(Driver().Choose(s.args[0], s.args[1])); }
    void ChooseText(const Step& s) { Require(s, 2); Act(Driver().Choose(s.args[0], s.args[1], true)); }
    void Check(const Step& s) { Require(s, 2); Act(Driver().Check(s.args[0], s.args[1])); }
    void Type(const Step& s) { Require(s, 2); Act(Driver().Type(s.args[0], s.args[1])); }
    void Answer(const Step&);
    void ExpectMessage(const Step&);
    void ExpectNoMessage(const Step&);
    void ExpectValue(const Step&);
    void ExpectText(const Step&);
    void ExpectOptions(const Step&);
    void ExpectSelected(const Step&);
    void ExpectEnabled(const Step&);
    void ExpectVisible(const Step&);
    void ExpectAttr(const Step&);
    void ExpectSql(const Step&);
    void ExpectSqlOn(const Step&);
    void ExpectTitle(const Step&);
    void ExpectFile(const Step&);
    void Wait(const Step&);
    void Screenshot(const Step&);
    void Message(const Step&);
    void ExpectReply(const Step&);
    void SecondStart(const Step&);
    void ExpectRegistry(const Step&);
    void Advance(const Step&);
    void Restart(const Step&);
    void CloseWindow(const Step&);
    void ExpectDialog(const Step&);
    void ExpectNoDialog(const Step&);
    void ExpectDialogText(const Step&);
    void ExpectDialogList(const Step&);
    void ExpectDialogEnabled(const Step&);
    void DialogClick(const Step&);
    void DialogClose(const Step&);
    void HandheldUsers(const Step&);
    void ExpectInstallQueue(const Step&);
    void HandheldSync(const Step&);

    const std::vector<Step>* steps_ = nullptr;
    size_t next_ = 0;
    int line_ = 0;
    std::function<void(int)> beforeStep_;
    int dialogDepth_ = 0;
    std::optional<std::pair<int, std::string>> dialogFailure_;  // a step inside a dialog failed

    fs::path root_, work_;
    fs::path invokedFrom_;  // the runner's folder: screenshots go there
    std::unique_ptr<testing::MessageBoxRecorder> recorder_ = std::make_unique<testing::MessageBoxRecorder>();
    std::unique_ptr<shell::CExSetupApp> app_;
    std::unique_ptr<testing::PageDriver> driver_;
    std::optional<long> reply_;
    bool ended_ = false;  // the program ended and was not started again
};

const std::map<std::string, Scenario::Handler>& Scenario::Handlers() {
    static const std::map<std::string, Handler> handlers = {
        {"start", &Scenario::Start},
        {"clock", &Scenario::Clock},
        {"sql", &Scenario::SqlStep},
        {"mkdir", &Scenario::Mkdir},
        {"write-file", &Scenario::WriteFile},
        {"registry", &Scenario::RegistryStep},
        {"open", &Scenario::Open},
        {"click", &Scenario::Click},
        {"choose", &Scenario::Choose},
        {"choose-text", &Scenario::ChooseText},
        {"check", &Scenario::Check},
        {"type", &Scenario::Type},
        {"answer", &Scenario::Answer},
        {"expect-message", &Scenario::ExpectMessage},
        {"expect-no-message", &Scenario::ExpectNoMessage},
        {"expect-value", &Scenario::ExpectValue},
        {"expect-text", &Scenario::ExpectText},
        {"expect-options", &Scenario::ExpectOptions},
        {"expect-selected", &Scenario::ExpectSelected},
        {"expect-enabled", &Scenario::ExpectEnabled},
        {"expect-visible", &Scenario::ExpectVisible},
        {"expect-attr", &Scenario::ExpectAttr},
        {"expect-sql", &Scenario::ExpectSql},
        {"expect-sql-on", &Scenario::ExpectSqlOn},
        {"expect-title", &Scenario::ExpectTitle},
        {"expect-file", &Scenario::ExpectFile},
        {"wait", &Scenario::Wait},
        {"screenshot", &Scenario::Screenshot},
        {"message", &Scenario::Message},
        {"expect-reply", &Scenario::ExpectReply},
        {"second-start", &Scenario::SecondStart},
        {"expect-registry", &Scenario::ExpectRegistry},
        {"advance", &Scenario::Advance},
        {"restart", &Scenario::Restart},
        {"expect-dialog", &Scenario::ExpectDialog},
        {"expect-no-dialog", &Scenario::ExpectNoDialog},
        {"expect-dialog-text", &Scenario::ExpectDialogText},
        {"expect-dialog-list", &Scenario::ExpectDialogList},
        {"expect-dialog-enabled", &Scenario::ExpectDialogEnabled},
        {"dialog-click", &Scenario::DialogClick},
        {"dialog-close", &Scenario::DialogClose},
        {"handheld-users", &Scenario::HandheldUsers},
        {"expect-install-queue", &Scenario::ExpectInstallQueue},
        {"handheld-sync", &Scenario::HandheldSync},
        {"close-window", &Scenario::CloseWindow},
    };
    return handlers;
}

void Scenario::Run(const Step& step) {
    const auto& handlers = Handlers();
    const auto it = handlers.find(step.verb);
    if (it == handlers.end()) Fail("unsupported verb " + step.verb);
    (this->*(it->second))(step);
    if (dialogFailure_ && dialogDepth_ == 0) {
        // A step run inside a dialog this step opened failed: report it there.
        const auto failure = *dialogFailure_;
        dialogFailure_.reset();
        line_ = failure.first;
        Fail(failure.second);
    }
}

void Scenario::RunNext() {
    const Step& step = (*steps_)[next_++];
    line_ = step.line;
    if (beforeStep_) beforeStep_(line_);
    Run(step);
}

void Scenario::RunAll(const std::vector<Step>& steps, const std::function<void(int line)>& beforeStep) {
    steps_ = &steps;
    next_ = 0;
    beforeStep_ = beforeStep;
    while (next_ < steps.size()) RunNext();
}

namespace {
std::string FoldSpace(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}
}  // namespace

void Scenario::DriveDialog(GtkWidget* dialog, const std::function<bool()>& isOpen) {
    // The dialog's handler is waiting for the dialog: the next steps act on it.
    ++dialogDepth_;
    try {
        while (isOpen() && !dialogFailure_) {
            if (!steps_ || next_ >= steps_->size())
                Fail("the dialog " + Quote(platform::DialogTitle(dialog)) + " was left open");
            RunNext();
        }
    } catch (const StepFailure& failure) {
        if (!dialogFailure_) dialogFailure_ = {line_, failure.what};
    } catch (const std::exception& e) {
        if (!dialogFailure_) dialogFailure_ = {line_, e.what()};
    }
    // A failed scenario does not leave the program waiting for the dialog.
    if (dialogFailure_ && isOpen()) platform::CloseDialog(dialog);
    --dialogDepth_;
}

GtkWidget* Scenario::OpenDialog() {
    platform::ProcessPendingEvents();
    GtkWidget* dialog = platform::TopmostDialog();
    if (!dialog) Fail("no dialog is open");
    return dialog;
}

void Scenario::ExpectDialog(const Step& s) {
    Require(s, 1);
    GtkWidget* dialog = platform::TopmostDialog();
    if (!dialog) Fail("expected the dialog " + Quote(s.args[0]) + ", no dialog is open");
    const std::string title = platform::DialogTitle(dialog);
    if (title != s.args[0]) Fail("expected the dialog " + Quote(s.args[0]) + ", saw " + Quote(title));
}

void Scenario::ExpectNoDialog(const Step&) {
    platform::ProcessPendingEvents();
    if (GtkWidget* dialog = platform::TopmostDialog())
        Fail("expected no dialog, saw " + Quote(platform::DialogTitle(dialog)));
}

void Scenario::ExpectDialogText(const Step& s) {
    Require(s, 1);
    GtkWidget* dialog = OpenDialog();
    const std::string wanted = FoldSpace(s.args[0]);
    std::string seen;
    for (const std::string& text : platform::DialogTexts(dialog)) {
        if (FoldSpace(text) == wanted) return;
        seen += (seen.empty() ? "" : " | ") + FoldSpace(text);
    }
    Fail("expected the dialog to show " + Quote(wanted) + ", it shows " + Quote(seen));
}

void Scenario::ExpectDialogList(const Step& s) {
    Require(s, 1);
    GtkWidget* dialog = OpenDialog();
    std::string seen;
    const auto lines = platform::DialogListLines(dialog);
    for (size_t i = 0; i < lines.size(); ++i) seen += (i ? "|" : "") + lines[i];
    if (seen != s.args[0]) Fail("expected the list " + Quote(s.args[0]) + ", saw " + Quote(seen));
}

void Scenario::ExpectDialogEnabled(const Step& s) {
    Require(s, 2);
    GtkWidget* button = platform::DialogButton(OpenDialog(), s.args[0]);
    if (!button) Fail("the dialog has no button or check box " + Quote(s.args[0]));
    const bool enabled = gtk_widget_is_sensitive(button);
    if (enabled != YesNo(s.args[1]))
        Fail("expected " + Quote(s.args[0]) + (YesNo(s.args[1]) ? " enabled" : " disabled") + ", saw it " +
             (enabled ? "enabled" : "disabled"));
}

void Scenario::DialogClick(const Step& s) {
    Require(s, 1);
    GtkWidget* button = platform::DialogButton(OpenDialog(), s.args[0]);
    if (!button) Fail("the dialog has no button or check box " + Quote(s.args[0]));
    if (!platform::ClickDialogButton(button)) Fail(Quote(s.args[0]) + " is disabled");
}

void Scenario::DialogClose(const Step&) { platform::CloseDialog(OpenDialog()); }

void Scenario::HandheldUsers(const Step& s) {
    Require(s, 1);
    std::vector<std::string> users;
    for (size_t start = 0; !s.args[0].empty() && start <= s.args[0].size();) {
        const size_t bar = std::min(s.args[0].find('|', start), s.args[0].size());
        users.push_back(s.args[0].substr(start, bar - start));
        start = bar + 1;
    }
    if (!handheldsim::WriteUsers(handheldsim::Home(), users)) Fail("cannot write the handheld users");
}

void Scenario::ExpectInstallQueue(const Step& s) {
    Require(s, 2);
    Settle();
    const fs::path queued = handheldsim::Home() / "install" / handheldsim::UserFolderName(s.args[0]) / s.args[1];
    if (!fs::is_regular_file(queued))
        Fail("expected " + s.args[1] + " queued for " + Quote(s.args[0]) + ", it is not");
}

void Scenario::HandheldSync(const Step&) {
    EnsureStarted();
    const fs::path home = handheldsim::Home();
    if (!handheldsim::ManagerRunning(home)) Fail("the HotSync manager does not run");
    const auto count = [&home] {
        long n = 0;
        std::ifstream(home / "HotSync.synced") >> n;
        return n;
    };
    const long before = count();
    std::ofstream(home / "HotSync.sync").put('\n');
    // The manager notifies the program, which must keep answering meanwhile.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (count() == before) {
        if (g_get_monotonic_time() > deadline) Fail("the synchronisation did not finish within 10 seconds");
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    Settle();
    CheckUnanswered();
}

void Scenario::Start(const Step&) {
    if (app_) Fail("the program is already running");
    ended_ = false;
    app_ = std::make_unique<shell::CExSetupApp>();
    const int status = app_->Start(platform::CommandLine{});
    if (status != shell::CExSetupApp::kRunning) Fail("the program did not start (status " + std::to_string(status) + ")");
    driver_ = std::make_unique<testing::PageDriver>(*app_->View());
    if (!driver_->WaitIdle()) Fail("the start page was not shown within 10 seconds");
    CheckUnanswered();
}

void Scenario::Clock(const Step& s) {
    Require(s, 2);
    const auto date = Date::FromIso(s.args[0]);
    int h = 0, m = 0, sec = 0;
    if (!date || std::sscanf(s.args[1].c_str(), "%d:%d:%d", &h, &m, &sec) < 2 || h > 23 || m > 59 || sec > 59)
        Fail("clock needs YYYY-MM-DD HH:MM[:SS]");
    ProgramClock::Set({*date, {h, m, sec}});
}

std::vector<std::vector<std::string>> Scenario::Sql(const fs::path& database, const std::string& statement) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        Fail("cannot open " + database.string());
    }
    sqlite3_busy_timeout(db, 10000);
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, statement.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        Fail("SQL error: " + error);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!error.empty()) Fail("SQL error: " + error);
    return rows;
}

void Scenario::SqlStep(const Step& s) {
    Require(s, 1);
    Sql(work_ / "res" / "KorvaneDB.mdb", s.args[0]);
}

void Scenario::Mkdir(const Step& s) {
    Require(s, 1);
    std::error_code ec;
    fs::create_directories(work_ / s.args[0], ec);
    if (ec) Fail("cannot create " + s.args[0] + ": " + ec.message());
}

void Scenario::WriteFile(const Step& s) {
    Require(s, 2);
    std::ofstream out(work_ / s.args[0], std::ios::binary);
    out << s.args[1];
    if (!out) Fail("cannot write " + s.args[0]);
}

void Scenario::RegistryStep(const Step& s) {
    Require(s, 4);
    auto& registry = platform::Registry::Current();
    registry.CreateKey(s.args[0]);
    bool ok = false;
    if (EqualsNoCase(s.args[2], "dword")) {
        ok = registry.WriteDword(s.args[0], s.args[1], static_cast<std::uint32_t>(std::stoul(s.args[3], nullptr, 0)));
    } else if (EqualsNoCase(s.args[2], "string")) {
        ok = registry.WriteString(s.args[0], s.args[1], s.args[3]);
    } else {
        Fail("registry values are dword or string");
    }
    if (!ok) Fail("cannot write the registry value " + s.args[1]);
}

void Scenario::Open(const Step& s) {
    Require(s, 1);
    Act(Driver().Open(s.args[0]));
}

void Scenario::Answer(const Step& s) {
    Require(s, 1);
    static const std::map<std::string, int> kAnswers = {
        {"yes", platform::IDYES}, {"no", platform::IDNO}, {"cancel", platform::IDCANCEL}, {"ok", platform::IDOK}};
    std::string word = s.args[0];
    for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = kAnswers.find(word);
    if (it == kAnswers.end()) Fail("answer Yes, No, Cancel or OK");
    recorder_->Answer(it->second);
}

void Scenario::ExpectMessage(const Step& s) {
    std::vector<std::string> args = s.args;
    std::string caption = platform::kAppCaption;
    if (args.size() >= 2 && args[0] == "caption") {
        caption = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) Fail("expect-message needs an icon and a text");
    if (!ended_) EnsureStarted();  // the boxes shown before the program ended stay to be checked
    Settle();
    const auto box = recorder_->Next();
    if (!box) Fail("expected the message " + Quote(args[1]) + ", saw no message");
    const std::string seenIcon = IconName(box->Icon());
    if (box->text != args[1] || seenIcon != args[0] || box->caption != caption)
        Fail("expected " + args[0] + " message " + Quote(args[1]) + " captioned " + Quote(caption) + ", saw " +
             seenIcon + " message " + Quote(box->text) + " captioned " + Quote(box->caption));
}

void Scenario::ExpectNoMessage(const Step&) {
    Settle();
    if (const auto box = recorder_->Next()) Fail("expected no message, saw " + Quote(box->text));
}

void Scenario::ExpectValue(const Step& s) {
    Require(s, 2);
    const auto v = Driver().Value(s.args[0]);
    if (!v) Fail("expected " + s.args[0] + " to be " + Quote(s.args[1]) + ", but there is no such element");
    if (*v != s.args[1]) Fail("expected " + s.args[0] + " to be " + Quote(s.args[1]) + ", saw " + Quote(*v));
}

void Scenario::ExpectText(const Step& s) {
    Require(s, 2);
    const auto v = Driver().Text(s.args[0]);
    if (!v) Fail("expected the text of " + s.args[0] + ", but there is no such element");
    if (*v != s.args[1]) Fail("expected " + s.args[0] + " to read " + Quote(s.args[1]) + ", saw " + Quote(*v));
}

void Scenario::ExpectOptions(const Step& s) {
    Require(s, 2);
    const auto options = Driver().Options(s.args[0]);
    if (!options) Fail("expected the options of " + s.args[0] + ", but it is not a list");
    std::string seen;
    for (size_t i = 0; i < options->size(); ++i)
        seen += (i ? "|" : "") + (*options)[i].first + "=" + (*options)[i].second;
    if (seen != s.args[1]) Fail("expected options " + Quote(s.args[1]) + ", saw " + Quote(seen));
}

void Scenario::ExpectSelected(const Step& s) {
    Require(s, 2);
    const auto v = Driver().Selected(s.args[0]);
    if (!v) Fail("expected a selection in " + s.args[0] + ", but it is not a list");
    if (*v != s.args[1]) Fail("expected " + s.args[1] + " selected in " + s.args[0] + ", saw " + Quote(*v));
}

bool YesNo(const std::string& word) {
    if (EqualsNoCase(word, "yes")) return true;
    if (EqualsNoCase(word, "no")) return false;
    Fail("expected yes or no, not " + word);
}

void Scenario::ExpectEnabled(const Step& s) {
    Require(s, 2);
    const auto v = Driver().Enabled(s.args[0]);
    if (!v) Fail("there is no element " + s.args[0]);
    if (*v != YesNo(s.args[1]))
        Fail("expected " + s.args[0] + (YesNo(s.args[1]) ? " enabled" : " disabled") + ", saw it " +
             (*v ? "enabled" : "disabled"));
}

void Scenario::ExpectVisible(const Step& s) {
    Require(s, 2);
    const auto v = Driver().Visible(s.args[0]);
    if (!v) Fail("there is no element " + s.args[0]);
    if (*v != YesNo(s.args[1]))
        Fail("expected " + s.args[0] + (YesNo(s.args[1]) ? " shown" : " hidden") + ", saw it " +
             (*v ? "shown" : "hidden"));
}

void Scenario::ExpectAttr(const Step& s) {
    Require(s, 3);
    const auto v = Driver().Attribute(s.args[0], s.args[1]);
    if (!v) Fail("expected " + s.args[0] + "." + s.args[1] + " to be " + Quote(s.args[2]) + ", saw nothing");
    if (*v != s.args[2])
        Fail("expected " + s.args[0] + "." + s.args[1] + " to be " + Quote(s.args[2]) + ", saw " + Quote(*v));
}

namespace {
std::string JoinRows(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r) out += ";";
        for (size_t c = 0; c < rows[r].size(); ++c) out += (c ? "|" : "") + rows[r][c];
    }
    return out;
}
}  // namespace

void Scenario::ExpectSql(const Step& s) {
    Require(s, 2);
    Settle();
    const std::string seen = JoinRows(Sql(work_ / "res" / "KorvaneDB.mdb", s.args[0]));
    if (seen != s.args[1]) Fail("expected " + Quote(s.args[1]) + " from " + Quote(s.args[0]) + ", saw " + Quote(seen));
}

void Scenario::ExpectSqlOn(const Step& s) {
    Require(s, 3);
    Settle();
    const std::string seen = JoinRows(Sql(work_ / s.args[0], s.args[1]));
    if (seen != s.args[2]) Fail("expected " + Quote(s.args[2]) + " from " + Quote(s.args[1]) + ", saw " + Quote(seen));
}

void Scenario::ExpectTitle(const Step& s) {
    Require(s, 1);
    EnsureStarted();
    driver_->WaitIdle();
    const std::string seen = platform::MainWindowTitle();
    if (seen != s.args[0]) Fail("expected the title " + Quote(s.args[0]) + ", saw " + Quote(seen));
}

void Scenario::ExpectFile(const Step& s) {
    Require(s, 2);
    Settle();
    const bool exists = fs::exists(work_ / s.args[0]);
    if (exists != YesNo(s.args[1]))
        Fail("expected " + s.args[0] + (exists ? " not to exist" : " to exist") + ", it " +
             (exists ? "exists" : "does not"));
}

void Scenario::Wait(const Step& s) {
    Require(s, 1);
    const gint64 end = g_get_monotonic_time() + std::stoll(s.args[0]) * 1000;
    while (g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
}

void Scenario::Screenshot(const Step& s) {
    Require(s, 1);
    EnsureStarted();
    driver_->WaitIdle();
    GtkWidget* widget = GTK_WIDGET(app_->Frame());
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) Fail("the main window is not shown");
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    const fs::path target = fs::path(s.args[0]).is_absolute() ? fs::path(s.args[0]) : invokedFrom_ / s.args[0];
    if (!shot || !gdk_pixbuf_save(shot, target.c_str(), "png", nullptr, nullptr)) {
        if (shot) g_object_unref(shot);
        Fail("cannot write " + s.args[0]);
    }
    g_object_unref(shot);
}

void Scenario::Message(const Step& s) {
    Require(s, 3);
    EnsureStarted();
    const unsigned msg = static_cast<unsigned>(std::stoul(s.args[0], nullptr, 0));
    const unsigned long wParam = std::stoul(s.args[1], nullptr, 0);
    const long lParam = std::stol(s.args[2], nullptr, 0);
    platform::SendResult result;
    WhileLoopRuns([&] { result = platform::SendMessage(platform::kMainWindowClass, msg, wParam, lParam); });
    if (result.status != platform::SendStatus::Ok) Fail("the program did not answer the message");
    reply_ = result.reply;
    driver_->WaitIdle();
    // The Exit command ends the program once the reply is on its way.
    if (msg == shell::kWmCommand && wParam == shell::kExitCommand) {
        if (!WaitForEnd(nullptr)) Fail("the program did not end after the Exit command");
        EndProgram();
    }
    CheckUnanswered();
}

void Scenario::ExpectReply(const Step& s) {
    Require(s, 1);
    if (!reply_) Fail("no message was sent");
    const long want = std::stol(s.args[0], nullptr, 0);
    if (*reply_ != want) Fail("expected the reply " + s.args[0] + ", saw " + std::to_string(*reply_));
}

void Scenario::SecondStart(const Step& s) {
    EnsureStarted();
    const char* program = std::getenv("VEXLO_PROGRAM");
    std::vector<std::string> words = {program && *program ? program : VEXLO_PROGRAM_PATH};
    words.insert(words.end(), s.args.begin(), s.args.end());
    int status = -1;
    WhileLoopRuns([&] {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (pid > 0) waitpid(pid, &status, 0);
    });
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the second start did not end normally (status " + std::to_string(status) + ")");
    driver_->WaitIdle();
}

void Scenario::ExpectRegistry(const Step& s) {
    Require(s, 3);
    Settle();
    const auto& registry = platform::Registry::Current();
    std::optional<std::string> seen = registry.ReadString(s.args[0], s.args[1]);
    if (!seen)
        if (const auto dword = registry.ReadDword(s.args[0], s.args[1])) seen = std::to_string(*dword);
    if (!seen) Fail("expected " + s.args[1] + " = " + Quote(s.args[2]) + ", the value is missing");
    if (*seen != s.args[2]) Fail("expected " + s.args[1] + " = " + Quote(s.args[2]) + ", saw " + Quote(*seen));
}

void Scenario::Advance(const Step& s) {
    Require(s, 1);
    const std::string& text = s.args[0];
    size_t used = 0;
    long long amount = -1;
    try {
        amount = std::stoll(text, &used);
    } catch (...) {
    }
    static const std::map<std::string, long long> kUnits = {{"s", 1}, {"m", 60}, {"h", 3600}, {"d", 86400}};
    const auto unit = kUnits.find(text.substr(used));
    if (amount < 0 || unit == kUnits.end()) Fail("advance needs a duration such as 90s, 5m, 2h or 1d");
    platform::Timers::Advance(std::chrono::seconds(amount * unit->second));
    if (driver_) driver_->WaitIdle();
    if (recorder_) CheckUnanswered();
}

bool Scenario::WaitForEnd(GtkWindow* window) {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!app_->ExitRequested() && g_get_monotonic_time() < deadline) {
        // A window that only hides (into the tray) ends the wait too.
        if (window && !gtk_widget_get_visible(GTK_WIDGET(window))) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return app_->ExitRequested();
}

void Scenario::EndProgram() {
    // The window goes, then the controllers; the next start gets the process
    // state a new process would have.
    driver_.reset();
    app_.reset();
    CQuenbyDB::ResetProcessStateForTests();
    ended_ = true;
}

void Scenario::Restart(const Step&) {
    EnsureStarted();
    driver_->WaitIdle();
    // As the tray's Exit: the page shown is left first, then the program ends;
    // then a new start on the same working folder and settings.
    app_->Exit();
    if (!WaitForEnd(nullptr)) Fail("the program did not end");
    CheckUnanswered();
    EndProgram();
    Start({});
}

void Scenario::CloseWindow(const Step&) {
    EnsureStarted();
    driver_->WaitIdle();
    GtkWindow* frame = app_->Frame();
    if (!frame || !gtk_widget_get_visible(GTK_WIDGET(frame))) Fail("the main window is not shown");
    // As the window's close button: the window manager asks the window to close.
    gtk_window_close(frame);
    const bool ended = WaitForEnd(frame);
    CheckUnanswered();
    if (ended) EndProgram();
    else if (gtk_widget_get_visible(GTK_WIDGET(frame))) Fail("the main window did not close");
}

// A fresh working folder, settings file, ODBC configuration and channel folder.
fs::path PrepareSandbox(std::string& error) {
    char pattern[] = "/tmp/vexlo-scenario-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "cannot create a temporary folder";
        return {};
    }
    const fs::path root = pattern;
    const fs::path work = root / "work";
    fs::create_directories(root / "channel");
    chmod((root / "channel").c_str(), 0700);
    setenv("VEXLO_HOME", work.c_str(), 1);
    setenv("VEXLO_REGISTRY", (root / "registry").c_str(), 1);
    setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
    setenv("VEXLO_CHANNEL_DIR", (root / "channel").c_str(), 1);
    setenv("VEXLO_HANDHELD_HOME", (root / "handheld").c_str(), 1);
    platform::Registry::SetCurrentLocation(root / "registry");
    auto& registry = platform::Registry::Current();
    registry.CreateKey(platform::kTipKey);
    registry.WriteString(platform::kTipKey, "ShowTip", "0");
    const auto prepared = shell::PrepareWorkingFolder(work, shell::DeliveryFolder());
    if (!prepared.ok) {
        error = prepared.error;
        return {};
    }
    fs::current_path(work);
    return root;
}

}  // namespace

std::string RunScenarioFile(const std::string& file, const std::function<void(int line)>& beforeStep) {
    std::ifstream in(file);
    if (!in) return "FAIL " + file + ":0: cannot read the file";
    std::stringstream text;
    text << in.rdbuf();
    const ParsedScenario parsed = ParseScenario(text.str());
    if (!parsed.error.empty()) return "FAIL " + file + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error;

    std::string error;
    const fs::path invokedFrom = fs::current_path();
    const fs::path root = PrepareSandbox(error);
    if (root.empty()) return "FAIL " + file + ":0: " + error;
    gtk_init(nullptr, nullptr);
    std::setlocale(LC_NUMERIC, "C");

    std::string result = "PASS " + file;
    {
        Scenario scenario(root, invokedFrom);
        try {
            scenario.RunAll(parsed.steps, beforeStep);
            scenario.Finish();
        } catch (const StepFailure& failure) {
            result = "FAIL " + file + ":" + std::to_string(scenario.Line()) + ": " + failure.what;
        } catch (const std::exception& e) {
            result = "FAIL " + file + ":" + std::to_string(scenario.Line()) + ": " + e.what();
        }
    }
    std::error_code ec;
    std::ofstream(root / "handheld" / "HotSync.close").put('\n');  // the manager the program started
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
    return result;
}

}  // namespace vexlo::scenario
