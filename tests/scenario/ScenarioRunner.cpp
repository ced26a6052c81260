/*
 * Plays a parsed scenario against the real program inside this process. RunScenarioFile builds a
 * throwaway folder, creates a Scenario and hands it the steps; RunAll looks up each verb in a
 * table of handlers, which drive pages through a PageDriver, dialogs through platform hooks and
 * data through SQL. A mismatch is thrown as StepFailure and leaves RunAll as NestedFailure with
 * its line. RunAll and RunWhileDialogOpen share one step cursor, so the steps after one that opens
 * a dialog run inside that dialog's wait. The sandbox has to exist before GTK and the program
 * start.
 */
#include "ScenarioRunner.h"

#include <gtk/gtk.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cerrno>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "ScenarioFile.h"
#include "ServerDatabase.h"
#include "ServerSql.h"
#include "handheldsim/HandheldState.h"
#include "platform/ProgramClock.h"
#include "platform/Timers.h"
#include "data/ChangeFeed.h"
#include "data/DbSession.h"
#include "data/QuenbyDB.h"
#include "data/ServerSchema.h"
#include "data/Value.h"
#include "pagehost/ExSetupView.h"
#include "platform/Dialogs.h"
#include "platform/FileDialog.h"
#include "platform/MainWindow.h"
#include "platform/Sound.h"
#include "platform/Registry.h"
#include "platform/WindowChannel.h"
#include "platform/AtomicFile.h"
#include "shell/ExSetupApp.h"
#include "shell/MainFrame.h"
#include "shell/WorkingFolder.h"
#include "support/PageDriver.h"

#ifndef VEXLO_PROGRAM_PATH
// Used by second-start when the environment variable VEXLO_PROGRAM is unset or empty; a definition
// given by the build takes precedence.
#define VEXLO_PROGRAM_PATH "vexlo"
#endif

namespace fs = std::filesystem;

namespace vexlo::scenario {

namespace {

// Carries no line, because a handler does not know whether RunAll or a dialog's loop is running
// it; the loop that catches it adds the line. It does not derive from std::exception, so a handler
// for that type does not catch it and both need their own catch clause.
struct StepFailure {
    std::string what;
};

// A step that failed inside a modal dialog's wait, with its line.
struct NestedFailure {
    // RunAll reports its own failures with this type too, so RunScenarioFile has one type to
    // catch. The line stays 0 when there is no step to blame, as when the closing check fails on a
    // scenario without steps.
    int line = 0;
    std::string what;
};

// Being noreturn lets callers dereference an optional right after the check that calls this. It
// leaves by throwing, so handles of C libraries have to be released before the call, as Sql and
// OtherDesk do.
[[noreturn]] void Fail(const std::string& what) { throw StepFailure{what}; }

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Checks a lower bound; further arguments pass. It has to come before the first use of
// step.args[i], which is not range-checked. With a count of 2 the message ends in "needs 2
// arguments", with 1 in "needs 1 argument".
void Require(const Step& step, size_t count) {
    if (step.args.size() < count)
        Fail(step.verb + " needs " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
}

// Gives the word a scenario writes before the message text. The switch compares whole values, so a
// box whose icon is none of these four is expected as "none".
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
    // The work runs on a bare std::thread, where an escaping exception would end the process.
    // Callers therefore only store results in captured variables and call Fail after this function
    // has returned.
    std::atomic<bool> done{false};
    std::thread peer([&] {
        work();
        done = true;
    });
    // The iteration does not block, so the end of the work is noticed within about a millisecond
    // even when no event arrives; the sleep is taken only when nothing was dispatched.
    while (!done) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    // The thread holds references to done and work, and destroying a joinable std::thread ends the
    // process, so it is joined before either goes out of scope.
    peer.join();
}

// Holds one run: the sandbox paths, the step cursor, the queued answers and the running program.
// The platform hooks capture this object, so it must stay in place until its destructor has taken
// them out again.
class Scenario {
public:
    // work_ is built from the member root_, not from the parameter that was just moved from. That
    // works because root_ is declared before work_, and members are initialised in the order of
    // declaration.
    Scenario(fs::path root, fs::path invokedFrom, fs::path scenarioFolder)
        : root_(std::move(root)),
          work_(root_ / "work"),
          invokedFrom_(std::move(invokedFrom)),
          scenarioFolder_(std::move(scenarioFolder)) {
        // In the run against the server the program's data source is a fresh
        // server database (--data-source), and the sql verbs reach it there.
        if (testing::OnServer()) {
            // The server is prepared before a hook is installed. If this part throws, the
            // destructor does not run, and no hook is left pointing at an object that was never
            // finished.
            server_ = std::make_unique<testing::ServerDatabase>();
            DbSession db(server_->ConnectionString());
            for (const std::string& definition : testing::ServerTestSql::FunctionDefinitions())
                if (!db.ExecuteNative(definition))
                    throw std::runtime_error("cannot prepare the server database: " + db.LastError());
        }
        // File dialogs are answered from the queue of choose-file and
        // cancel-file; programs the program starts (the photo viewer) are
        // recorded instead of started.
        platform::SetFileDialogHook([this](const platform::FileDialogRequest&) -> std::optional<platform::FileDialogAnswer> {
            // Throwing here would unwind through the program's own dialog code. The problem is
            // noted instead, the dialog gets a default answer, and CheckUnanswered fails the step
            // once control is back in the handler.
            if (fileAnswers_.empty()) {
                unansweredDialog_ = "a file dialog opened with no choose-file, choose-folder or cancel-file queued";
                return platform::FileDialogAnswer{};
            }
            auto answer = fileAnswers_.front();
            fileAnswers_.pop_front();
            return answer;
        });
        // Returning true reports the start as done. The whole argument list is kept, and
        // expect-viewer looks at the last argument of the last start.
        platform::SetProgramStartHook([this](const std::vector<std::string>& argv) {
            startedPrograms_.push_back(argv);
            return true;
        });
        // Tones are counted, not played.
        platform::SetSoundOutput(false);
        // The counter may already stand above zero, so its present value becomes the baseline from
        // which the first expect-beeps counts.
        beepsSeen_ = platform::TonesPlayed();
        // While a dialog of the program waits for its answer, the next steps
        // run inside that wait, as a person acts on the open dialog while the
        // program keeps running.
        platform::SetDialogHook([this](GtkWindow* dialog) { RunWhileDialogOpen(dialog); });
    }

    // Runs the steps in order; a failure names its line.
    void RunAll(const std::vector<Step>& steps, const std::function<void(int)>& beforeStep);
    void Run(const Step& step);
    // Fails a scenario whose last step left a message box or file dialog without an answer, which
    // no later step would have noticed.
    void Finish() {
        if (recorder_) CheckUnanswered();
    }
    // The dialog hook goes first, so that closing the remaining dialogs does not run further
    // steps. The page drivers work on views of the app and are therefore dropped before it, and
    // the recorder goes last, after the app whose boxes it records.
    ~Scenario() {
        platform::SetDialogHook({});
        // Dialogs still open when the steps ran out are closed, so that the
        // program's waits end.
        for (GtkWindow* dialog : platform::OpenDialogs()) platform::CloseDialog(dialog);
        platform::SetFileDialogHook(nullptr);
        platform::SetProgramStartHook(nullptr);
        dialogDriver_.reset();
        driver_.reset();
        app_.reset();
        recorder_.reset();
    }

private:
    using Handler = void (Scenario::*)(const Step&);
    // Maps a verb to its member function; the table itself is shared by all instances.
    static const std::map<std::string, Handler>& Handlers();
    static bool IsPageStep(const std::string& verb);

    // Lets a scenario leave out the start step: the first step that needs the program starts it
    // without arguments. After an end it refuses instead, so a program that ended unexpectedly is
    // not quietly replaced. endPending_ is tested first because app_ still exists while an end is
    // pending, and app_ is tested again at the end because Start may return with the program
    // already ended.
    void EnsureStarted() {
        if (endPending_) Fail("the program has ended; start it again with start");
        if (app_) return;
        if (ended_) Fail("the program has ended; start it again with start");
        Start({});
        if (!app_) Fail("the program ended at start");
    }
    // After a request to end the program: waits until it has ended (its leave
    // path answered), then lets it go as its process would.
    bool WaitForEnd(GtkWindow* window);
    void EndProgram();
    // Page steps act on the main window's page, or after in-dialog on the
    // page of the dialog that was open then, as long as it stays open.
    testing::PageDriver& Driver() {
        EnsureStarted();
        if (!dialogDriver_) return *driver_;
        // Only the pointers are compared. Once the dialog has closed, the view behind dialogView_
        // may be gone, so it must not be used before this test has passed.
        if (CExSetupView::TopDialogView() != dialogView_)
            Fail("the dialog the page steps act on is closed (in-main goes back to the main window's page)");
        return *dialogDriver_;
    }
    // The driver reports success as an empty text. Its own error is raised before an unanswered
    // box, so the step's direct cause is what gets reported.
    void Act(const std::string& error) {
        if (!error.empty()) Fail(error);
        CheckUnanswered();
    }
    // Both sources are emptied as they are reported, so one unanswered box or dialog fails one
    // step. The text is copied out first because Fail does not return and the reset has to happen
    // before it.
    void CheckUnanswered() {
        if (auto unanswered = recorder_->TakeUnanswered()) Fail(*unanswered);
        if (unansweredDialog_) {
            const std::string what = *unansweredDialog_;
            unansweredDialog_.reset();
            Fail(what);
        }
    }
    std::vector<std::vector<std::string>> Sql(const fs::path& database, const std::string& statement);
    std::vector<std::vector<std::string>> ServerSql(const std::string& statement);
    // The arguments that choose the server, when the scenario runs on one.
    void AddDataSource(std::vector<std::string>& words) const {
        // Adds nothing for shared-server, whose address is written to the registry instead.
        if (server_) words.insert(words.end(), {"--data-source", server_->ConnectionString()});
    }
    // Null unless the whole run is on a server; a scenario that asks for shared-server itself uses
    // sharedServer_ instead.
    std::unique_ptr<testing::ServerDatabase> server_;
    testing::ServerTestSql serverSql_;
    // Opened by the first statement that needs it. Declared after server_, so it is destroyed, and
    // its connection closed, before the database object goes.
    std::unique_ptr<DbSession> serverSqlSession_;

    void Start(const Step&);
    void Clock(const Step&);
    void SqlStep(const Step&);
    void SharedServer(const Step&);
    void OtherDesk(const Step&);
    void OtherProgram(const Step&);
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
    void ExpectMessageLike(const Step&);
    void CheckNextMessage(const Step&, bool pattern);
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
    void PrintPdf(const Step&);
    void Message(const Step&);
    void ExpectReply(const Step&);
    void SecondStart(const Step&);
    void ExpectRegistry(const Step&);
    void Advance(const Step&);
    void Restart(const Step&);
    void ChooseFile(const Step&);
    void ChooseFolder(const Step&);
    void CancelFile(const Step&);
    void ExpectViewer(const Step&);
    void ExpectFileSize(const Step&);
    void CopyFile(const Step&);
    void RefuseWrites(const Step&);
    fs::path FromScenarioFolder(const std::string& path) const {
        return fs::path(path).is_absolute() ? fs::path(path) : scenarioFolder_ / path;
    }
    void CloseWindow(const Step&);
    void ExpectWindow(const Step&);
    void Tray(const Step&);
    void TrayChoose(const Step&);
    void ExpectTrayItem(const Step&);
    void ExpectDialog(const Step&);
    void ExpectNoDialog(const Step&);
    void ExpectDialogText(const Step&);
    void ExpectDialogList(const Step&);
    void ExpectDialogEnabled(const Step&);
    void DialogClick(const Step&);
    void DialogClose(const Step&);
    void ExpectBeeps(const Step&);
    void InDialog(const Step&);
    void InMain(const Step&);
    void ExpectAlert(const Step&);
    void HandheldUsers(const Step&);
    void ExpectInstallQueue(const Step&);
    void HandheldSync(const Step&);
    void TrayKind(const Step&);
    void ExpectTrayMenu(const Step&);
    void DialogKey(const Step&);
    void PressKey(const Step&);
    void TimeZone(const Step&);
    // The program was asked to end (Exit): waits until it has ended and lets
    // it go; inside a dialog's wait, once the step that opened the dialog
    // has returned (FinishPendingEnd).
    void AwaitEnd(const std::string& failure);
    void FinishPendingEnd();

    void RunWhileDialogOpen(GtkWindow* dialog);
    void RunCounted(const Step& step);
    // Lets every pending handler of the program run.
    void Settle();
    // Waits until the page host has handled everything. While a dialog of the
    // program is open, or its wait is still running these steps after it
    // closed, the page host waits for it, so there is nothing to wait for.
    bool WaitIdle() {
        // Without a driver there is no page to wait for, and the answer is true. This is what lets
        // steps such as expect-sql or expect-file run before the program has been started.
        if (!driver_ || dialogDepth_ > 0 || !platform::OpenDialogs().empty()) return true;
        return driver_->WaitIdle();
    }
    GtkWindow* TopDialog();
    shell::CMainFrame& Frame();

    // Borrowed from the caller of RunAll, which must keep the list alive. While it is null, a
    // dialog that opens runs no steps and is closed at once.
    const std::vector<Step>* steps_ = nullptr;
    // Moved past a step before that step runs, so a dialog opened by it continues with the step
    // after it.
    size_t next_ = 0;
    std::function<void(int)> beforeStep_;
    // Set inside a dialog's wait. While it holds a value the dialog loops run no more steps, and
    // RunAll throws it when the step that opened the dialog returns.
    std::optional<NestedFailure> nestedFailure_;
    long beepsSeen_ = 0;
    // Set by a right click on the tray and used up by the next tray-choose.
    bool trayMenuOpened_ = false;
    // Start compares this count before and after a wait to see whether a dialog took up part of
    // the time.
    long dialogsRun_ = 0;  // dialogs whose wait ran steps

    fs::path root_, work_;
    fs::path invokedFrom_;  // the runner's folder: screenshots go there
    fs::path scenarioFolder_;  // choose-file and copy-file sources are relative to it
    // Answered in the order the steps queued them, one for each dialog; an empty entry stands for
    // a cancelled dialog.
    std::deque<platform::FileDialogAnswer> fileAnswers_;
    std::optional<std::string> unansweredDialog_;
    std::vector<std::vector<std::string>> startedPrograms_;
    // Created together with the scenario, before the program exists, so that boxes shown while it
    // starts are recorded as well.
    std::unique_ptr<testing::MessageBoxRecorder> recorder_ = std::make_unique<testing::MessageBoxRecorder>();
    std::unique_ptr<shell::CExSetupApp> app_;
    std::string sharedServer_;  // the ODBC connection string of shared-server
    std::unique_ptr<testing::PageDriver> driver_;
    std::unique_ptr<testing::PageDriver> dialogDriver_;  // after in-dialog, until in-main
    // Not owned; it serves to recognise whether the same dialog is still on top.
    CExSetupView* dialogView_ = nullptr;
    // Stays empty until a message step has been answered, and then keeps the latest reply, so
    // several expect-reply steps can look at it.
    std::optional<long> reply_;
    bool ended_ = false;  // the program ended and was not started again
    int dialogDepth_ = 0;     // dialogs whose wait runs steps now
    bool endPending_ = false;  // the program was asked to end inside a dialog's wait
    // The text AwaitEnd was given, kept for FinishPendingEnd, which may be the one to find that
    // the program did not end.
    std::string endFailure_;
};

// A new verb needs a declaration in the class and an entry here. The map is built on the first
// call and kept. Every handler takes the step itself, including those without arguments, so that
// they all fit one pointer type.
const std::map<std::string, Scenario::Handler>& Scenario::Handlers() {
    static const std::map<std::string, Handler> handlers = {
        {"start", &Scenario::Start},
        {"clock", &Scenario::Clock},
        {"sql", &Scenario::SqlStep},
        {"shared-server", &Scenario::SharedServer},
        {"other-desk", &Scenario::OtherDesk},
        {"other-program", &Scenario::OtherProgram},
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
        {"expect-message-like", &Scenario::ExpectMessageLike},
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
        {"print-pdf", &Scenario::PrintPdf},
        {"message", &Scenario::Message},
        {"expect-reply", &Scenario::ExpectReply},
        {"second-start", &Scenario::SecondStart},
        {"expect-registry", &Scenario::ExpectRegistry},
        {"advance", &Scenario::Advance},
        {"restart", &Scenario::Restart},
        {"choose-file", &Scenario::ChooseFile},
        {"choose-folder", &Scenario::ChooseFolder},
        {"cancel-file", &Scenario::CancelFile},
        {"expect-viewer", &Scenario::ExpectViewer},
        {"expect-file-size", &Scenario::ExpectFileSize},
        {"copy-file", &Scenario::CopyFile},
        {"refuse-writes", &Scenario::RefuseWrites},
        {"close-window", &Scenario::CloseWindow},
        {"expect-window", &Scenario::ExpectWindow},
        {"tray", &Scenario::Tray},
        {"tray-choose", &Scenario::TrayChoose},
        {"expect-tray-item", &Scenario::ExpectTrayItem},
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
        {"expect-beeps", &Scenario::ExpectBeeps},
        {"in-dialog", &Scenario::InDialog},
        {"in-main", &Scenario::InMain},
        {"expect-alert", &Scenario::ExpectAlert},
        {"tray-kind", &Scenario::TrayKind},
        {"expect-tray-menu", &Scenario::ExpectTrayMenu},
        {"dialog-key", &Scenario::DialogKey},
        {"press-key", &Scenario::PressKey},
        {"time-zone", &Scenario::TimeZone},
    };
    return handlers;
}

// Verbs are looked up when their turn comes, not when the file is read. A misspelt verb therefore
// fails at its own line, after the steps before it have taken effect.
void Scenario::Run(const Step& step) {
    const auto& handlers = Handlers();
    const auto it = handlers.find(step.verb);
    if (it == handlers.end()) Fail("unsupported verb " + step.verb);
    (this->*(it->second))(step);
}

// Both step loops go through here, so beforeStep also hears of the steps that run inside a
// dialog's wait.
void Scenario::RunCounted(const Step& step) {
    if (beforeStep_) beforeStep_(step.line);
    Run(step);
}

// The outer loop over the steps. It does not see those a dialog's wait has consumed, because next_
// has already moved past them when the opening step returns.
void Scenario::RunAll(const std::vector<Step>& steps, const std::function<void(int)>& beforeStep) {
    steps_ = &steps;
    beforeStep_ = beforeStep;
    while (next_ < steps.size()) {
        const Step& step = steps[next_++];
        try {
            RunCounted(step);
        } catch (const StepFailure& failure) {
            // Covers exceptions of the standard library below as well: a number that std::stol
            // cannot read in a handler fails that step with its line instead of ending the run.
            throw NestedFailure{step.line, failure.what};
        } catch (const std::exception& e) {
            throw NestedFailure{step.line, e.what()};
        }
        if (nestedFailure_) throw *nestedFailure_;
        try {
            // At this point no dialog's wait is on the stack any more, so the program can be taken
            // down if a step inside such a wait asked it to end.
            FinishPendingEnd();
        } catch (const StepFailure& failure) {
            throw NestedFailure{step.line, failure.what};
        }
    }
    try {
        Finish();
    } catch (const StepFailure& failure) {
        throw NestedFailure{steps.empty() ? 0 : steps.back().line, failure.what};
    }
}

void Scenario::RunWhileDialogOpen(GtkWindow* dialog) {
    ++dialogsRun_;
    // Counts nested waits, since a step run here may open a second dialog and enter this method
    // again. The destructor lowers the count however the method is left; WaitIdle and AwaitEnd
    // rely on it being 0 outside every wait.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(dialogDepth_);
    // Failures cannot cross the program's windowing code: they are kept and
    // reported once the step that opened the dialog returns.
    while (steps_ && !nestedFailure_ && next_ < steps_->size() && platform::IsDialogOpen(dialog)) {
        const Step& step = (*steps_)[next_++];
        try {
            RunCounted(step);
        } catch (const StepFailure& failure) {
            nestedFailure_ = NestedFailure{step.line, failure.what};
        } catch (const std::exception& e) {
            nestedFailure_ = NestedFailure{step.line, e.what()};
        }
    }
    // Reached with the dialog still open when a step failed or the steps ran out. Closing it ends
    // the program's wait, so control can get back to RunAll.
    if (platform::IsDialogOpen(dialog)) platform::CloseDialog(dialog);
}

// Stops after 50 rounds, so a source that keeps making itself ready cannot hold the scenario here.
// The result of WaitIdle is dropped: steps that must know whether the page became idle ask
// WaitIdle themselves.
void Scenario::Settle() {
    for (int i = 0; i < 50 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    WaitIdle();
}

// Takes the last entry of the platform's list as the dialog on top. Null means that no dialog is
// open, and callers have to test for it.
GtkWindow* Scenario::TopDialog() {
    const auto open = platform::OpenDialogs();
    return open.empty() ? nullptr : open.back();
}

// Starts the program when needed, so tray steps can come first in a scenario. The reference is
// good until the program ends.
shell::CMainFrame& Scenario::Frame() {
    EnsureStarted();
    if (!app_->MainFrame()) Fail("the program has no main window");
    return *app_->MainFrame();
}

// Also called with an empty step by EnsureStarted and Restart. It returns normally in two cases:
// the program runs and its first page is ready, or it ended after explaining itself in a message
// box, with app_ null again.
void Scenario::Start(const Step& s) {
    if (app_) Fail("the program is already running");
    ended_ = false;
    // Arguments, as on the command line ("start -ShellMin").
    std::vector<std::string> words = {"vexlo"};
    // The step's arguments follow the program name, and the data source, if there is one, comes
    // last.
    words.insert(words.end(), s.args.begin(), s.args.end());
    AddDataSource(words);
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the command
    // line is parsed.
    for (auto& w : words) argv.push_back(w.data());
    const auto commandLine = platform::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    app_ = std::make_unique<shell::CExSetupApp>();
    // Boxes already waiting from earlier steps must not pass for an explanation of this start, so
    // only an increase over this number counts.
    const size_t boxesBefore = recorder_->Pending().size();
    const int status = app_->Start(commandLine);
    if (status != shell::CExSetupApp::kRunning) {
        // A program that said why it cannot start (an unusable database, say)
        // and ended has done what it should: it has ended, and what it said
        // stays to be checked.
        if (recorder_->Pending().size() > boxesBefore) {
            // A box that needed an answer and got none still fails the step; only after that is
            // the program let go.
            CheckUnanswered();
            EndProgram();
            return;
        }
        Fail("the program did not start (status " + std::to_string(status) + ")");
    }
    driver_ = std::make_unique<testing::PageDriver>(*app_->View());
    // Time spent on a dialog shown at start-up (the tip) does not count.
    bool shown = false;
    // Starting at -1 makes the loop run at least once, since dialogsRun_ begins at 0. Suppose the
    // first wait runs out while a dialog was handled: dialogs is 0 and dialogsRun_ is 1, so the
    // wait is repeated. If that one fails with no new dialog, both are 1 and the loop gives up.
    for (long dialogs = -1; !shown && dialogs != dialogsRun_;) {
        dialogs = dialogsRun_;
        shown = WaitIdle();
    }
    if (!shown) Fail("the start page was not shown within 10 seconds");
    CheckUnanswered();
}

// Works before the start too, so that a program can start at a given time.
void Scenario::Clock(const Step& s) {
    Require(s, 2);
    const auto date = Date::FromIso(s.args[0]);
    int h = 0, m = 0, sec = 0;
    // Two fields are enough: "08:30" sets h and m and leaves sec at 0. "24:00" is refused by the
    // range check and "8" by the field count.
    if (!date || std::sscanf(s.args[1].c_str(), "%d:%d:%d", &h, &m, &sec) < 2 || h > 23 || m > 59 || sec > 59)
        Fail("clock needs YYYY-MM-DD HH:MM[:SS]");
    ProgramClock::Set({*date, {h, m, sec}});
    // A running program hears that the clock was set, as from the system.
    if (app_ && app_->MainFrame()) {
        app_->MainFrame()->OnTimeChange();
        Settle();
    }
}

// Runs a statement on the main database or on another file and gives back the rows as text, with
// NULL as an empty text. Only the main database moves to the server; other files stay SQLite. The
// path comparison goes by spelling and does not consult the disk, so "res/KorvaneDB.mdb" is
// recognised but a detour through ".." is not.
std::vector<std::vector<std::string>> Scenario::Sql(const fs::path& database, const std::string& statement) {
    // The program's data are on the server when it runs on one.
    if ((server_ || !sharedServer_.empty()) && database == work_ / "res" / "KorvaneDB.mdb") return ServerSql(statement);
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, where SQLite would otherwise make a new
    // empty database and hide a wrong path.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and that handle must be
        // closed as well.
        sqlite3_close(db);
        Fail("cannot open " + database.string());
    }
    // The program may hold a lock on the same file; the statement waits up to 10 seconds for it
    // instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    // Compiles the first statement of the text, so a step for a SQLite file holds one statement.
    if (sqlite3_prepare_v2(db, statement.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The message belongs to the connection and is gone after the close, so it is copied
        // first.
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        Fail("SQL error: " + error);
    }
    int rc;
    // Statements that return no rows are carried out by the first sqlite3_step, which then gives
    // SQLITE_DONE without entering the body.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // SQLite converts numbers to text itself and gives a null pointer for NULL. The text
            // is valid only until the next step, so it is copied into the row.
            const auto* text = sqlite3_column_text(stmt, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    // Read before the statement is finalised and the connection closed, and reported after both,
    // so that nothing stays open when Fail throws.
    const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!error.empty()) Fail("SQL error: " + error);
    return rows;
}

namespace {
// A value as the sqlite3 library gives it as text: a whole REAL keeps ".0".
std::string SqliteText(const Value& v) {
    // Makes server results read like those of the file, so one expected text serves both runs:
    // 12.0 gives "12.0", where %.15g alone would give "12", and 2.5 gives "2.5". Other kinds of
    // value go through AsText.
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        if (std::isfinite(*d) && *d == std::floor(*d) && std::fabs(*d) < 1e15)
            std::snprintf(buf, sizeof buf, "%.1f", *d);
        else
            std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return AsText(v);
}
}  // namespace

// One statement may be translated into several, which run in order. The rows are cleared before
// each, so what comes back is the result of the last one, and it is empty if that was not a query.
// The session is opened at first use and again if its connection was lost.
std::vector<std::vector<std::string>> Scenario::ServerSql(const std::string& statement) {
    // The scenario's statements are the program's own kind, translated for
    // the server as the program's are, after the SQLite forms the scenarios
    // use are given their server form.
    // One connection for the scenario's statements: it stays one of the
    // program's own sessions, so its writes are not taken for another desk's
    // (which would refresh the shown page at some later moment).
    if (!serverSqlSession_ || !serverSqlSession_->IsConnected())
        serverSqlSession_ = std::make_unique<DbSession>(server_ ? server_->ConnectionString() : sharedServer_);
    DbSession& db = *serverSqlSession_;
    if (!db.IsConnected()) Fail("cannot connect to the server: " + db.LastError());
    std::vector<std::vector<std::string>> rows;
    for (const auto& [sql, native] : serverSql_.Translate(statement)) {
        rows.clear();
        // Statements marked native go to ExecuteNative and return no rows; the others go through
        // Execute or Query.
        if (native) {
            if (!db.ExecuteNative(sql)) Fail("SQL error: " + db.LastError());
            continue;
        }
        const size_t start = sql.find_first_not_of(" \t\n");
        // Only a statement beginning with "select", in either case, is read as a query. For "
        // SELECT a" the search gives start 2, and the six characters from there are compared.
        const bool query = start != std::string::npos && EqualsNoCase(sql.substr(start, 6), "select");
        if (!query) {
            if (!db.Execute(sql)) Fail("SQL error: " + db.LastError());
            continue;
        }
        const auto records = db.Query(sql);
        // An empty list is also what a query without matches gives, so the session's error text
        // decides whether it failed.
        if (records.empty() && !db.LastError().empty()) Fail("SQL error: " + db.LastError());
        for (const Record& record : records) {
            std::vector<std::string> row;
            for (size_t i = 0; i < record.Size(); ++i) row.push_back(SqliteText(record.At(i)));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Does not start the program, so data can be set up before the first start. Rows the statement
// returns are dropped.
void Scenario::SqlStep(const Step& s) {
    Require(s, 1);
    Sql(work_ / "res" / "KorvaneDB.mdb", s.args[0]);
}

// Prepares a server that several desks can use in one scenario and writes it as the DataSource
// setting, where a run on a server passes it as an argument.
void Scenario::SharedServer(const Step&) {
    // The private server scripts/with-postgres.sh started for this run (its empty database).
    const char* host = std::getenv("VEXLO_TEST_PG_HOST");
    const char* port = std::getenv("VEXLO_TEST_PG_PORT");
    const char* user = std::getenv("VEXLO_TEST_PG_USER");
    const char* database = std::getenv("VEXLO_TEST_PG_DB");
    if (!host || !port || !user || !database)
        Fail("shared-server needs a private server (run the scenario through scripts/with-postgres.sh)");
    const std::string server = std::string("Driver={PostgreSQL Unicode};Server=") + host + ";Port=" + port +
                               ";Database=" + database + ";UID=" + user;
    {
        // The inner scope closes this session as soon as the schema and the change triggers are in
        // place, before the setting points at the server.
        DbSession session(server);
        if (!session.IsConnected()) Fail("cannot reach the shared server: " + session.LastError());
        std::string error;
        if (!CreateServerSchema(session, &error) || !EnsureChangeTriggers(session, &error))
            Fail("cannot prepare the shared server: " + error);
    }
    auto& registry = platform::Registry::Current();
    registry.CreateKey(platform::kZeltInfoKey);
    if (!registry.WriteString(platform::kZeltInfoKey, "DataSource", server)) Fail("cannot write the DataSource setting");
    // Set last, so that after a failure above it stays empty, and other-desk and other-program
    // still refuse.
    sharedServer_ = server;
}

// Sends the statement through libpq just as it is written, so it has to be in the server's own
// SQL, unlike the statements of the sql verb, which are translated.
void Scenario::OtherDesk(const Step& s) {
    Require(s, 1);
    if (sharedServer_.empty()) Fail("other-desk needs shared-server first");
    // A connection of its own, as another program on another computer has.
    std::vector<const char*> keywords, values;
    // The two arrays point into these strings. The list therefore lives until the connection is
    // made, and the loop below takes its entries by reference; copies would be gone after each
    // round.
    const auto parameters = LibpqParameters(sharedServer_);
    for (const auto& [k, v] : parameters) {
        keywords.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    // libpq takes no count and reads the keywords until it finds a null pointer.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // Even a failed attempt normally gives a connection object, which carries the error text and
    // has to be released with PQfinish.
    PGconn* desk = PQconnectdbParams(keywords.data(), values.data(), 0);
    std::string failure;
    if (PQstatus(desk) != CONNECTION_OK) {
        failure = PQerrorMessage(desk);
    } else {
        PGresult* result = PQexec(desk, s.args[0].c_str());
        const auto status = PQresultStatus(result);
        // A write reports COMMAND_OK and a query TUPLES_OK. Both count as success, and the rows of
        // a query are not looked at.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) failure = PQerrorMessage(desk);
        PQclear(result);
    }
    // The error text was copied above, so the connection can be closed before Fail throws.
    PQfinish(desk);
    if (!failure.empty()) Fail("the other desk's statement failed: " + failure);
}

void Scenario::OtherProgram(const Step& s) {
    Require(s, 1);
    if (sharedServer_.empty()) Fail("other-program needs shared-server first");
    // The other desk as a whole program: the runner runs the file in a
    // process of its own (a fresh working folder, settings and window
    // channel, the same server), while this program's main loop keeps
    // running to take the other program's saves as they come.
    const fs::path file = fs::path(s.args[0]).is_absolute() ? fs::path(s.args[0]) : scenarioFolder_ / s.args[0];
    // This path names the executable of whichever process opens it, so the child runs this same
    // runner. Both strings are kept in variables because argv needs writable characters.
    std::string self = "/proc/self/exe", path = file.string();
    char* argv[] = {self.data(), path.data(), nullptr};
    gchar* out = nullptr;
    gint status = -1;
    GError* error = nullptr;
    bool spawned = false;
    WhileLoopRuns([&] {
        // The child inherits the environment, and with it the address of the private server, and
        // then sets its own sandbox variables. It starts in this sandbox's working folder, which
        // is why the scenario's path must be absolute by now. Its output is collected and its
        // error stream dropped.
        spawned = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr,
                               &status, &error);
    });
    // The output pointer stays null when the child could not be started.
    std::string output = out ? out : "";
    g_free(out);
    if (!spawned) {
        const std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        Fail("cannot start the other program's runner: " + why);
    }
    if (!g_spawn_check_wait_status(status, nullptr)) {
        const auto end = output.find('\n');
        // Only the first line of the output is quoted; without a line break, end is npos and the
        // whole text is taken.
        Fail("the other program's scenario failed: " + output.substr(0, end));
    }
    // The child's last saves may still be on their way through the page's handlers.
    WaitIdle();
}

// Creates missing parents too, and a folder that already exists is no error.
void Scenario::Mkdir(const Step& s) {
    Require(s, 1);
    std::error_code ec;
    fs::create_directories(work_ / s.args[0], ec);
    if (ec) Fail("cannot create " + s.args[0] + ": " + ec.message());
}

// Replaces an existing file and writes the bytes unchanged, without translating line ends. The
// folder must exist; mkdir makes it.
void Scenario::WriteFile(const Step& s) {
    Require(s, 2);
    std::ofstream out(work_ / s.args[0], std::ios::binary);
    out << s.args[1];
    if (!out) Fail("cannot write " + s.args[0]);
}

// Takes key, name, type and value, and creates the key first. A dword is read with base 0, so
// "0x10" and "16" give the same number.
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

// Has to come before the step that raises the question, because that step fails as soon as it
// finds a box without an answer.
void Scenario::Answer(const Step& s) {
    Require(s, 1);
    static const std::map<std::string, int> kAnswers = {
        {"yes", platform::IDYES}, {"no", platform::IDNO}, {"cancel", platform::IDCANCEL}, {"ok", platform::IDOK}};
    std::string word = s.args[0];
    // The cast to unsigned char is needed because std::tolower is undefined for the negative
    // values a plain char may have.
    for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = kAnswers.find(word);
    if (it == kAnswers.end()) Fail("answer Yes, No, Cancel or OK");
    recorder_->Answer(it->second);
}

void Scenario::ExpectMessage(const Step& s) { CheckNextMessage(s, false); }

// The same with a pattern: '*' stands for any text, '?' for one character
// (a text the scenario cannot know, such as the working folder's path).
void Scenario::ExpectMessageLike(const Step& s) { CheckNextMessage(s, true); }

// Compares icon, text and caption of the next recorded box and takes it off the list, so messages
// are expected in the order they were shown. The caption is the program's own unless the step
// names another: caption "Import" warning "Done" becomes the caption Import and the two remaining
// arguments.
void Scenario::CheckNextMessage(const Step& s, bool pattern) {
    std::vector<std::string> args = s.args;
    std::string caption = platform::kAppCaption;
    if (args.size() >= 2 && args[0] == "caption") {
        caption = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) Fail(s.verb + " needs an icon and a text");
    if (!ended_) EnsureStarted();  // the boxes shown before the program ended stay to be checked
    WaitIdle();
    const auto box = recorder_->Next();
    if (!box) Fail("expected the message " + Quote(args[1]) + ", saw no message");
    const std::string seenIcon = IconName(box->Icon());
    // The pattern must match the whole text, so a fragment needs '*' on both sides.
    const bool textMatches = pattern ? g_pattern_match_simple(args[1].c_str(), box->text.c_str()) : box->text == args[1];
    if (!textMatches || seenIcon != args[0] || box->caption != caption)
        Fail("expected " + args[0] + " message " + Quote(args[1]) + " captioned " + Quote(caption) + ", saw " +
             seenIcon + " message " + Quote(box->text) + " captioned " + Quote(box->caption));
}

// Boxes already taken by expect-message no longer count, so this step passes once every earlier
// message has been expected. It does not start the program.
void Scenario::ExpectNoMessage(const Step&) {
    WaitIdle();
    if (const auto box = recorder_->Next()) Fail("expected no message, saw " + Quote(box->text));
}

// A missing element gives an empty optional, which is kept apart from an element whose value is
// empty; the expected value may therefore be "".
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

// Compares the whole list in order, each entry written as first=second. The pairs (1, Red) and (2,
// Blue) read "1=Red|2=Blue".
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

namespace {
// A word that is neither yes nor no fails the step, so a typing error cannot pass for "no".
bool YesNo(const std::string& word) {
    if (EqualsNoCase(word, "yes")) return true;
    if (EqualsNoCase(word, "no")) return false;
    Fail("expected yes or no, not " + word);
}
}  // namespace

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
// Columns are joined with "|" and rows with ";": the rows (1, A) and (2, NULL) give "1|A;2|". No
// rows give an empty text, which is what a scenario expects when nothing should be found.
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
    // The page's handlers may still be writing; the wait lets them finish before the database is
    // read.
    WaitIdle();
    const std::string seen = JoinRows(Sql(work_ / "res" / "KorvaneDB.mdb", s.args[0]));
    if (seen != s.args[1]) Fail("expected " + Quote(s.args[1]) + " from " + Quote(s.args[0]) + ", saw " + Quote(seen));
}

void Scenario::ExpectSqlOn(const Step& s) {
    Require(s, 3);
    WaitIdle();
    // The file is named relative to the working folder and follows the same rule as other
    // statements about when the server is used instead.
    const std::string seen = JoinRows(Sql(work_ / s.args[0], s.args[1]));
    if (seen != s.args[2]) Fail("expected " + Quote(s.args[2]) + " from " + Quote(s.args[1]) + ", saw " + Quote(seen));
}

void Scenario::ExpectTitle(const Step& s) {
    Require(s, 1);
    EnsureStarted();
    WaitIdle();
    const std::string seen = platform::MainWindowTitle();
    if (seen != s.args[0]) Fail("expected the title " + Quote(s.args[0]) + ", saw " + Quote(seen));
}

void Scenario::ExpectFile(const Step& s) {
    Require(s, 2);
    WaitIdle();
    const bool exists = fs::exists(work_ / s.args[0]);
    if (exists != YesNo(s.args[1]))
        Fail("expected " + s.args[0] + (exists ? " not to exist" : " to exist") + ", it " +
             (exists ? "exists" : "does not"));
}

// Takes real milliseconds: 250 becomes 250000 microseconds of the monotonic clock. The main loop
// keeps running meanwhile, so the program goes on working; advance is the step that moves timers
// on without waiting.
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
    WaitIdle();
    // The open dialog when there is one, else the main window.
    GtkWindow* dialog = TopDialog();
    GtkWidget* widget = GTK_WIDGET(dialog ? dialog : app_->Frame());
    // Gives redraws that are already queued a chance to reach the window, but at most 20 rounds,
    // so that an animation cannot hold the step.
    for (int i = 0; i < 20 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) Fail("the main window is not shown");
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    // A relative name is taken from the folder the runner was called in. The current folder is the
    // sandbox by now, and it is deleted at the end.
    const fs::path target = fs::path(s.args[0]).is_absolute() ? fs::path(s.args[0]) : invokedFrom_ / s.args[0];
    if (!shot || !gdk_pixbuf_save(shot, target.c_str(), "png", nullptr, nullptr)) {
        // The picture is released before Fail throws; without this it would leak on a failed save.
        if (shot) g_object_unref(shot);
        Fail("cannot write " + s.args[0]);
    }
    g_object_unref(shot);
}

void Scenario::PrintPdf(const Step& s) {
    Require(s, 1);
    EnsureStarted();
    WaitIdle();
    CExSetupView& view = *app_->View();
    const fs::path target = fs::path(s.args[0]).is_absolute() ? fs::path(s.args[0]) : invokedFrom_ / s.args[0];
    std::error_code ec;
    // An older file of the same name would otherwise satisfy the check at the end.
    fs::remove(target, ec);
    // Both counters are read before the click, since they run on over several prints and only a
    // change tells that this one was requested and ended.
    const int requested = view.PrintsRequested();
    const int ended = view.PrintsEnded();
    // The target has to be set before the click that requests the print.
    view.PrintNextToFile(target);
    // As a person prints: the menu bar's "Print..." entry.
    Act(Driver().Click("print_menu"));
    if (view.PrintsRequested() == requested) Fail("the page's print request did not reach the program");
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    // Ends at the first of three events: the print has ended, an error was noted, or 20 seconds
    // have passed. The lines below tell them apart.
    while (view.PrintsEnded() == ended && view.LastPrintError().empty() && g_get_monotonic_time() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    if (!view.LastPrintError().empty()) Fail("printing failed: " + view.LastPrintError());
    if (view.PrintsEnded() == ended) Fail("printing did not end within 20 seconds");
    WaitIdle();
    std::ifstream in(target, std::ios::binary);
    // Four characters are read into five zeroed bytes, so the text is always terminated. A file
    // shorter than four bytes puts the stream in a failed state and fails the step as well.
    char magic[5] = {};
    in.read(magic, 4);
    if (!in || std::string(magic) != "%PDF") Fail("no PDF file was written to " + target.string());
}

// The numbers are read with base 0, so they can be written in decimal or as 0x values.
void Scenario::Message(const Step& s) {
    Require(s, 3);
    EnsureStarted();
    const unsigned msg = static_cast<unsigned>(std::stoul(s.args[0], nullptr, 0));
    const unsigned long wParam = std::stoul(s.args[1], nullptr, 0);
    const long lParam = std::stol(s.args[2], nullptr, 0);
    platform::SendResult result;
    // The send blocks until the program replies, and the program replies from the main loop of
    // this very thread; sending from here directly would wait for itself.
    WhileLoopRuns([&] { result = platform::SendMessage(platform::kMainWindowClass, msg, wParam, lParam); });
    if (result.status != platform::SendStatus::Ok) Fail("the program did not answer the message");
    // Kept before the possible end of the program, so expect-reply still works after the Exit
    // command.
    reply_ = result.reply;
    WaitIdle();
    // The Exit command ends the program once the reply is on its way.
    if (msg == shell::kWmCommand && wParam == shell::kExitCommand) {
        AwaitEnd("the program did not end after the Exit command");
    }
    CheckUnanswered();
}

void Scenario::ExpectReply(const Step& s) {
    Require(s, 1);
    if (!reply_) Fail("no message was sent");
    const long want = std::stol(s.args[0], nullptr, 0);
    if (*reply_ != want) Fail("expected the reply " + s.args[0] + ", saw " + std::to_string(*reply_));
}

// Starts the real program as a process of its own while the first one runs, with the same
// environment. The step passes when that process exits with status 0.
void Scenario::SecondStart(const Step& s) {
    EnsureStarted();
    const char* program = std::getenv("VEXLO_PROGRAM");
    std::vector<std::string> words = {program && *program ? program : VEXLO_PROGRAM_PATH};
    words.insert(words.end(), s.args.begin(), s.args.end());
    AddDataSource(words);
    int status = -1;
    // Made before the fork: the child of a process with threads only execs.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    WhileLoopRuns([&] {
        const pid_t pid = fork();
        if (pid == 0) {
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit leaves without running the exit handlers and
            // buffer flushes that the child copied from this process.
            _exit(127);
        }
        // Waiting here, on the peer thread, leaves the main loop free to answer the second
        // process. If fork failed, status stays -1, which does not read as a normal exit, so the
        // step fails.
        if (pid > 0) waitpid(pid, &status, 0);
    });
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the second start did not end normally (status " + std::to_string(status) + ")");
    WaitIdle();
}

// A text value is looked for first, then a dword, which is compared in decimal: a value written as
// 0x10 is expected as "16".
void Scenario::ExpectRegistry(const Step& s) {
    Require(s, 3);
    WaitIdle();
    const auto& registry = platform::Registry::Current();
    std::optional<std::string> seen = registry.ReadString(s.args[0], s.args[1]);
    if (!seen)
        if (const auto dword = registry.ReadDword(s.args[0], s.args[1])) seen = std::to_string(*dword);
    if (!seen) Fail("expected " + s.args[1] + " = " + Quote(s.args[2]) + ", the value is missing");
    if (*seen != s.args[2]) Fail("expected " + s.args[1] + " = " + Quote(s.args[2]) + ", saw " + Quote(*seen));
}

// For "90s" std::stoll stops after two characters, leaving the unit "s"; "2h" becomes 2 times
// 3600, or 7200 seconds. Without a readable number amount stays -1, and "90" alone leaves an empty
// unit; both are refused below.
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
    WaitIdle();
    if (recorder_) CheckUnanswered();
}

// Runs the main loop until the program asks to exit, for at most 10 seconds. A null window means
// that only a real end will do. With a window, false can mean hidden or timed out, and the caller
// has to check which.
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
    endPending_ = false;  // however the end was seen, it is taken now
    // The window goes, then the controllers; the next start gets the process
    // state a new process would have.
    dialogDriver_.reset();
    dialogView_ = nullptr;
    driver_.reset();
    app_.reset();
    // Runs after the app is gone, so nothing of the old program can fill this state again.
    CQuenbyDB::ResetProcessStateForTests();
    ended_ = true;
}

// Common end of the steps that make the program exit. Outside a dialog it finishes the end at
// once; inside one it only notes it, and steps that need the program fail until the end has been
// taken.
void Scenario::AwaitEnd(const std::string& failure) {
    if (dialogDepth_ == 0) {
        if (!WaitForEnd(nullptr)) Fail(failure);
        CheckUnanswered();
        EndProgram();
        return;
    }
    // Inside a dialog's wait the program's own code is still on the way (the
    // page's click that opened the dialog, say): it ends once that has
    // unwound, after the step that opened the dialog. Every dialog closes
    // when the program ends, so the wait ends with this step.
    endPending_ = true;
    endFailure_ = failure;
}

// Called by RunAll after each of its steps and does nothing unless an end was noted. The flag is
// cleared first, so a program that fails to end is reported once.
void Scenario::FinishPendingEnd() {
    if (!endPending_) return;
    endPending_ = false;
    if (!WaitForEnd(nullptr)) Fail(endFailure_);
    CheckUnanswered();
    EndProgram();
}

// The new start gets no arguments, even if the first one had some; the data source of a server run
// is added again by Start.
void Scenario::Restart(const Step&) {
    EnsureStarted();
    WaitIdle();
    // As the tray's Exit: the page shown is left first, then the program ends;
    // then a new start on the same working folder and settings.
    app_->Exit();
    if (!WaitForEnd(nullptr)) Fail("the program did not end");
    CheckUnanswered();
    EndProgram();
    Start({});
}

// Queues the answer and does not wait for a dialog, so this goes before the step that opens one.
void Scenario::ChooseFile(const Step& s) {
    Require(s, 1);
    fileAnswers_.push_back(FromScenarioFolder(s.args[0]).string());
}

// The next folder dialog's answer: a folder relative to the working folder (or absolute).
void Scenario::ChooseFolder(const Step& s) {
    Require(s, 1);
    fileAnswers_.push_back((fs::path(s.args[0]).is_absolute() ? fs::path(s.args[0]) : work_ / s.args[0]).string());
}

// An empty answer stands for the person dismissing the dialog.
void Scenario::CancelFile(const Step&) { fileAnswers_.push_back(std::nullopt); }

// Looks at the latest start without removing it, so the step can be repeated. Both paths are
// normalised by spelling alone, so "a/./b.jpg" equals "a/b.jpg" and the files need not exist.
void Scenario::ExpectViewer(const Step& s) {
    Require(s, 1);
    if (driver_) driver_->WaitIdle();
    if (startedPrograms_.empty()) Fail("expected the photo viewer on " + s.args[0] + ", no viewer was started");
    const std::string seen = startedPrograms_.back().back();
    const fs::path want = fs::path(s.args[0]).is_absolute() ? fs::path(s.args[0]) : work_ / s.args[0];
    if (fs::path(seen).lexically_normal() != want.lexically_normal())
        Fail("expected the photo viewer on " + want.string() + ", saw it started on " + seen);
}

// Width and height are compared as text, so they are written without leading zeros.
void Scenario::ExpectFileSize(const Step& s) {
    Require(s, 3);
    if (driver_) driver_->WaitIdle();
    const fs::path file = work_ / s.args[0];
    int width = 0, height = 0;
    if (!gdk_pixbuf_get_file_info(file.c_str(), &width, &height))
        Fail("expected " + s.args[0] + " to be a picture, it is missing or not one");
    if (std::to_string(width) != s.args[1] || std::to_string(height) != s.args[2])
        Fail("expected " + s.args[0] + " to be " + s.args[1] + " x " + s.args[2] + ", saw " + std::to_string(width) +
             " x " + std::to_string(height));
}

// Every file the program replaces in this folder of the working folder is
// refused from now on, as on a full disk ("No space left on device"), also
// when the scenario runs as root; "off" allows them again.
void Scenario::RefuseWrites(const Step& s) {
    Require(s, 1);
    if (s.args[0] == "off") {
        platform::SetWriteRefusalHook({});
        return;
    }
    std::error_code ec;
    // Both this folder and the one passed to the hook are resolved, so two spellings of one folder
    // compare equal; this form also accepts a path that does not exist yet. Subfolders are not
    // included.
    const fs::path refused = fs::weakly_canonical(work_ / s.args[0], ec);
    if (ec) Fail("no folder " + s.args[0]);
    // The lambda keeps its own copy of the path because it is called long after this step has
    // returned. It answers with an errno value, and 0 lets the write go ahead.
    platform::SetWriteRefusalHook([refused](const fs::path& folder) {
        std::error_code e;
        return fs::weakly_canonical(folder, e) == refused ? ENOSPC : 0;
    });
}

void Scenario::CopyFile(const Step& s) {
    Require(s, 2);
    std::error_code ec;
    const fs::path target = work_ / s.args[1];
    // The error code is not checked here: copy_file sets it anew, and if the folder could not be
    // made the copy fails and reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    fs::copy_file(FromScenarioFolder(s.args[0]), target, fs::copy_options::overwrite_existing, ec);
    if (ec) Fail("cannot copy " + s.args[0] + ": " + ec.message());
}

void Scenario::CloseWindow(const Step&) {
    EnsureStarted();
    WaitIdle();
    GtkWindow* frame = app_->Frame();
    if (!frame || !gtk_widget_get_visible(GTK_WIDGET(frame))) Fail("the main window is not shown");
    // As the window's close button: the window manager asks the window to close.
    gtk_window_close(frame);
    // There are three outcomes: the program ends and is let go, the window hides into the tray,
    // which also passes, or the window is still visible after the wait, which fails the step.
    const bool ended = WaitForEnd(frame);
    CheckUnanswered();
    if (ended) EndProgram();
    else if (gtk_widget_get_visible(GTK_WIDGET(frame))) Fail("the main window did not close");
}

namespace {
// Turns each run of blanks and line breaks into one blank and drops those at both ends, so wrapped
// dialog texts can be written on one line. "  Save\n now " gives "Save now": a blank is only
// remembered once there is output, and only written when another character follows.
std::string Fold(const std::string& text) {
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

// Walks a path such as "View/Large" one level at a time: the entry "View" is found here, and its
// submenu is searched for "Large". Separators are skipped, and the first entry with the right text
// decides its level. The result points into the menu passed in, which must outlive it.
const shell::TrayMenuItem* FindTrayItem(const std::vector<shell::TrayMenuItem>& menu, const std::string& path) {
    const auto slash = path.find('/');
    const std::string part = platform::WithoutMnemonics(path.substr(0, slash));
    for (const auto& item : menu) {
        if (item.command == 0 && item.submenu.empty()) continue;
        if (platform::WithoutMnemonics(item.text) != part) continue;
        if (slash == std::string::npos) return &item;
        return FindTrayItem(item.submenu, path.substr(slash + 1));
    }
    return nullptr;
}
}  // namespace

void Scenario::ExpectWindow(const Step& s) {
    Require(s, 1);
    EnsureStarted();
    Settle();
    GtkWindow* frame = app_->Frame();
    const bool visible = frame && gtk_widget_get_visible(GTK_WIDGET(frame));
    const bool maximised = visible && gtk_window_is_maximized(frame);
    const std::string seen = !visible ? "hidden" : maximised ? "maximised" : "visible";
    const std::string& want = s.args[0];
    // A maximised window also counts as visible, so "visible" passes for both, while "maximised"
    // needs the window shown and maximised.
    const bool ok = want == "hidden" ? !visible : want == "visible" ? visible : want == "maximised" && maximised;
    if (want != "hidden" && want != "visible" && want != "maximised")
        Fail("expect-window needs visible, hidden or maximised");
    if (!ok) Fail("expected the main window " + want + ", it is " + seen);
}

// Goes straight to the frame's button handler, since there is no icon on a real desktop panel to
// click.
void Scenario::Tray(const Step& s) {
    Require(s, 1);
    auto& frame = Frame();
    if (EqualsNoCase(s.args[0], "left")) {
        frame.OnTrayButton(platform::TrayButton::Left);
    } else if (EqualsNoCase(s.args[0], "right")) {
        frame.OnTrayButton(platform::TrayButton::Right);
        // Remembered only if the click really opened a menu, which is what tray-choose requires.
        trayMenuOpened_ = frame.OpenMenu() != nullptr;
    } else {
        Fail("tray needs left or right");
    }
    Settle();
}

void Scenario::TrayChoose(const Step& s) {
    Require(s, 1);
    auto& frame = Frame();
    if (!trayMenuOpened_) Fail("the tray menu is not open (tray right opens it)");
    // Cleared before the choice, because choosing closes the menu; the next choice needs another
    // right click.
    trayMenuOpened_ = false;
    if (!frame.ChooseTrayItem(s.args[0])) Fail("the tray menu has no enabled entry " + Quote(s.args[0]));
    Settle();
    // The program may not have asked to exit yet when the page has to be left first, so choosing
    // the entry "Exit" is enough to start waiting for the end.
    if (app_->ExitRequested() || platform::WithoutMnemonics(s.args[0]) == "Exit") {
        AwaitEnd("the program did not end after Exit");
        return;
    }
    CheckUnanswered();
}

void Scenario::ExpectTrayItem(const Step& s) {
    Require(s, 2);
    auto& frame = Frame();
    Settle();
    // As the menu shows it: what the status icon pops up or the indicator's
    // host shows, as last brought up to date.
    const auto menu = frame.ShownTrayMenu();
    const auto* item = FindTrayItem(menu, s.args[0]);
    if (!item) Fail("the tray menu has no entry " + Quote(s.args[0]));
    // Each further argument is one condition: "enabled=yes" splits at its "=" into the name
    // enabled and the wanted state yes.
    for (size_t i = 1; i < s.args.size(); ++i) {
        const auto eq = s.args[i].find('=');
        if (eq == std::string::npos) Fail("expected enabled=yes|no or checked=yes|no, not " + s.args[i]);
        const std::string what = s.args[i].substr(0, eq);
        const bool want = YesNo(s.args[i].substr(eq + 1));
        bool seen;
        // An entry that cannot carry a check mark counts as unchecked, whatever its checked field
        // holds.
        if (what == "enabled") seen = item->enabled;
        else if (what == "checked") seen = item->checkable && item->checked;
        else Fail("expected enabled= or checked=, not " + what);
        if (seen != want)
            Fail("expected " + Quote(s.args[0]) + " " + what + "=" + (want ? "yes" : "no") + ", saw " + what + "=" +
                 (seen ? "yes" : "no"));
    }
}

void Scenario::ExpectDialog(const Step& s) {
    Require(s, 1);
    // No waiting is needed: the steps after the opening one run inside the dialog's wait, when it
    // is already open.
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("expected the dialog " + Quote(s.args[0]) + ", no dialog is open");
    const std::string title = platform::ReadDialog(dialog).title;
    if (title != s.args[0]) Fail("expected the dialog " + Quote(s.args[0]) + ", saw " + Quote(title));
}

void Scenario::ExpectNoDialog(const Step&) {
    // A dialog that has just been told to close may need a few rounds of the main loop to go.
    Settle();
    if (GtkWindow* dialog = TopDialog())
        Fail("expected no dialog, saw " + Quote(platform::ReadDialog(dialog).title));
}

// Passes when one text or list line equals the expected one as a whole after blanks are folded; a
// part of a text is not enough. On failure everything the dialog shows is listed.
void Scenario::ExpectDialogText(const Step& s) {
    Require(s, 1);
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("no dialog is open");
    const auto content = platform::ReadDialog(dialog);
    const std::string want = Fold(s.args[0]);
    std::string seen;
    for (const auto* texts : {&content.texts, &content.listLines})
        for (const auto& text : *texts) {
            if (Fold(text) == want) return;
            seen += (seen.empty() ? "" : ", ") + Quote(Fold(text));
        }
    Fail("expected the dialog to show " + Quote(want) + ", it shows " + seen);
}

// Unlike expect-dialog-text this compares the complete list in order, joined with "|", and leaves
// blanks as they are.
void Scenario::ExpectDialogList(const Step& s) {
    Require(s, 1);
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("no dialog is open");
    std::string seen;
    const auto lines = platform::ReadDialog(dialog).listLines;
    for (size_t i = 0; i < lines.size(); ++i) seen += (i ? "|" : "") + lines[i];
    if (seen != s.args[0]) Fail("expected the list " + Quote(s.args[0]) + ", saw " + Quote(seen));
}

void Scenario::ExpectDialogEnabled(const Step& s) {
    Require(s, 2);
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("no dialog is open");
    const std::string label = platform::WithoutMnemonics(s.args[0]);
    // The first control with this label decides, and the loop ends there.
    for (const auto& control : platform::ReadDialog(dialog).controls) {
        if (control.label != label) continue;
        if (control.enabled != YesNo(s.args[1]))
            Fail("expected " + Quote(label) + (YesNo(s.args[1]) ? " enabled" : " disabled") + ", saw it " +
                 (control.enabled ? "enabled" : "disabled"));
        return;
    }
    Fail("the dialog has no button or check box " + Quote(label));
}

void Scenario::DialogClick(const Step& s) {
    Require(s, 1);
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("no dialog is open");
    if (!platform::PressDialogControl(dialog, s.args[0]))
        Fail("the dialog has no enabled button or check box " + Quote(platform::WithoutMnemonics(s.args[0])));
    // The press may have closed the dialog, so the pointer is not used after this.
    Settle();
    CheckUnanswered();
}

void Scenario::DialogClose(const Step&) {
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("no dialog is open");
    platform::CloseDialog(dialog);
    // Closing may take the program some rounds of its loop, so the step waits up to 10 seconds
    // until the dialog is really gone.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (platform::IsDialogOpen(dialog) && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    if (platform::IsDialogOpen(dialog)) Fail("the dialog did not close");
}

void Scenario::HandheldUsers(const Step& s) {
    Require(s, 1);
    std::vector<std::string> users;
    // For "ab|c" the first round finds the bar at 2 and takes "ab"; start becomes 3, no bar is
    // left, std::min turns npos into the length 4, and "c" is taken. Then start is 5 and the loop
    // ends. An empty argument gives no users, while a trailing bar adds one with an empty name.
    for (size_t start = 0; !s.args[0].empty() && start <= s.args[0].size();) {
        const size_t bar = std::min(s.args[0].find('|', start), s.args[0].size());
        users.push_back(s.args[0].substr(start, bar - start));
        start = bar + 1;
    }
    if (!handheldsim::WriteUsers(handheldsim::Home(), users)) Fail("cannot write the handheld users");
}

void Scenario::ExpectInstallQueue(const Step& s) {
    Require(s, 2);
    // The program queues files from its handlers, so these have to finish before the folder is
    // looked at.
    WaitIdle();
    const fs::path queued = handheldsim::Home() / "install" / handheldsim::UserFolderName(s.args[0]) / s.args[1];
    if (!fs::is_regular_file(queued))
        Fail("expected " + s.args[1] + " queued for " + Quote(s.args[0]) + ", it is not");
}

// Talks to the simulated manager through files: writing HotSync.sync asks for a synchronisation,
// and a changed number in HotSync.synced says that it is done.
void Scenario::HandheldSync(const Step&) {
    EnsureStarted();
    const fs::path home = handheldsim::Home();
    if (!handheldsim::ManagerRunning(home)) Fail("the HotSync manager does not run");
    // A file that is missing or unreadable leaves the number at 0, which is the right start before
    // the first synchronisation.
    const auto count = [&home] {
        long n = 0;
        std::ifstream(home / "HotSync.synced") >> n;
        return n;
    };
    // Read before the request is written; read afterwards, a quick manager could already have
    // raised it, and the wait would run out.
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

// Counts the tones since the previous expect-beeps, or since the scenario began. With 5 played in
// all and 3 already counted, the step must say 2. The mark moves on even when the comparison
// fails.
void Scenario::ExpectBeeps(const Step& s) {
    Require(s, 1);
    const long played = platform::TonesPlayed();
    const long seen = played - beepsSeen_;
    beepsSeen_ = played;
    if (seen != std::stol(s.args[0])) Fail("expected " + s.args[0] + " tones, heard " + std::to_string(seen));
}

// Makes the later page steps act on the dialog's page until in-main. The step waits on the new
// driver itself, because the scenario's own WaitIdle returns at once while a dialog is open.
void Scenario::InDialog(const Step&) {
    EnsureStarted();
    CExSetupView* view = CExSetupView::TopDialogView();
    if (!view) Fail("no dialog showing a page is open");
    dialogView_ = view;
    dialogDriver_ = std::make_unique<testing::PageDriver>(*view);
    if (!dialogDriver_->WaitIdle()) Fail("the dialog's page did not finish loading");
}

void Scenario::InMain(const Step&) {
    dialogDriver_.reset();
    dialogView_ = nullptr;
}

void Scenario::ExpectAlert(const Step& s) {
    Require(s, 1);
    EnsureStarted();
    // While page steps act on an open dialog, its own page is the one that can still raise the
    // alert, so that page is waited for.
    if (dialogDriver_ && CExSetupView::TopDialogView() == dialogView_) dialogDriver_->WaitIdle();
    else WaitIdle();
    const auto alert = recorder_->NextAlert();
    if (!alert) Fail("expected the alert " + Quote(s.args[0]) + ", saw no alert");
    if (*alert != s.args[0]) Fail("expected the alert " + Quote(s.args[0]) + ", saw " + Quote(*alert));
}

void Scenario::TrayKind(const Step& s) {
    Require(s, 1);
    if (app_) Fail("tray-kind goes before start");
    if (s.args[0] != "indicator" && s.args[0] != "status-icon") Fail("tray-kind needs indicator or status-icon");
    // Set in the environment, so programs started later by the scenario inherit it as well.
    setenv("VEXLO_TRAY_KIND", s.args[0].c_str(), 1);
}

void Scenario::ExpectTrayMenu(const Step& s) {
    // expect-tray-menu [SUBMENU] "Hide|Users List|-|Exit": the entries in
    // order, "-" for a separator, an empty text for an empty entry.
    Require(s, 1);
    auto& frame = Frame();
    Settle();
    const auto menu = frame.ShownTrayMenu();
    const std::vector<shell::TrayMenuItem>* items = &menu;
    if (s.args.size() > 1) {
        const auto* parent = FindTrayItem(menu, s.args[0]);
        if (!parent || parent->submenu.empty()) Fail("the tray menu has no submenu " + Quote(s.args[0]));
        items = &parent->submenu;
    }
    std::string seen;
    for (size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        if (i) seen += "|";
        // An entry with neither a command nor a submenu is a separator. Mnemonic marks are removed
        // here and from the expected list, so a scenario may write them or not.
        seen += item.command == 0 && item.submenu.empty() ? "-" : platform::WithoutMnemonics(item.text);
    }
    // The list is always the last argument; the submenu path, when given, comes before it.
    const std::string& list = s.args.back();
    std::string want;
    for (size_t start = 0;;) {
        const auto bar = list.find('|', start);
        // Without a further bar the length passed is npos, which takes the rest of the text.
        want += platform::WithoutMnemonics(list.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        want += "|";
        start = bar + 1;
    }
    if (seen != want) Fail("expected the tray menu " + Quote(want) + ", saw " + Quote(seen));
}

namespace {
// A key pressed and released on the keyboard, as the window system delivers
// it to the window: the window's own key handling first, then the widget
// with the keyboard focus.
void SendKey(GtkWidget* toplevel, guint keyval) {
    // A widget that has not been realised has no window, and then no key is sent; the callers
    // notice from what follows.
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window) return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = 0;
    // Handlers may look at the hardware key as well as its symbol, so the first key of the layout
    // that produces the symbol is filled in; the code stays 0 when the layout has none.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
        code = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // Freeing the event releases its window, so the event needs a reference of its own.
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        gdk_event_set_device(event, keyboard);
        // Delivers the event at once, so GTK has dispatched the press before the release is built.
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Zero stands for an unknown name, and the callers turn it into a failure.
guint KeyNamed(const std::string& name) {
    if (EqualsNoCase(name, "Enter") || EqualsNoCase(name, "Return")) return GDK_KEY_Return;
    if (EqualsNoCase(name, "Escape") || EqualsNoCase(name, "Esc")) return GDK_KEY_Escape;
    if (EqualsNoCase(name, "Tab")) return GDK_KEY_Tab;
    return 0;
}

// Makes a script literal: quotes and backslashes get a backslash and a line break becomes \n, so
// a"b turns into "a\"b" and cannot end the string early.
std::string JsString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}
}  // namespace

void Scenario::DialogKey(const Step& s) {
    Require(s, 1);
    const guint key = KeyNamed(s.args[0]);
    if (!key) Fail("dialog-key needs Enter, Escape or Tab");
    GtkWindow* dialog = TopDialog();
    if (!dialog) Fail("no dialog is open");
    SendKey(GTK_WIDGET(dialog), key);
    // The key may close the dialog, so the pointer is not used again.
    Settle();
    CheckUnanswered();
}

// Focuses the element by script, then sends the key through GTK, so both the window's key handling
// and the page see it as they would a typed one.
void Scenario::PressKey(const Step& s) {
    Require(s, 2);
    const guint key = KeyNamed(s.args[1]);
    if (!key) Fail("press-key needs Enter, Escape or Tab");
    auto& driver = Driver();
    // The view must be the one the driver works on; Driver has already made sure that a dialog's
    // view is still open.
    CExSetupView* view = dialogDriver_ ? dialogView_ : app_->View();
    if (!driver.WaitIdle()) Fail("the page did not finish loading");
    // The page notes the key's arrival, so a key that never reached it
    // fails the step instead of passing for one that did nothing.
    const auto focused = driver.Evaluate(
        "(function () { const el = __vx.find(" + JsString(s.args[0]) +
        "); if (!el) return 'missing'; window.__vxKeySeen = ''; window.addEventListener('keydown', (e) => {"
        " window.__vxKeySeen = e.key + '@' + (e.target.getAttribute('name') || e.target.id); },"
        " { capture: true, once: true }); el.focus(); return 'ok'; })()");
    if (!focused || *focused != "ok") Fail("the page has no element " + Quote(s.args[0]));
    GtkWidget* web = GTK_WIDGET(view->WebView());
    // Remembered before the key is sent, since the key may close the dialog and TopDialog would
    // then give another one or none.
    GtkWindow* dialog = dialogDriver_ ? TopDialog() : nullptr;
    gtk_widget_grab_focus(web);
    SendKey(gtk_widget_get_toplevel(web), key);
    // The key travels to the page before a later script does: once this
    // answers, whatever the key started has been sent to the program.
    // A dialog may take the key itself before its page sees it (Esc closes it).
    std::optional<std::string> seen;
    // Up to 100 tries with a pause of 10 ms after each miss, so roughly a second plus the time the
    // program itself needs. The note is an empty text until the listener has run.
    for (int i = 0; i < 100 && (!seen || seen->empty()); ++i) {
        Settle();
        if (dialog && !platform::IsDialogOpen(dialog)) {
            CheckUnanswered();
            // A key that closed the dialog has done its work; its page is gone and can no longer
            // be asked.
            return;
        }
        seen = driver.Evaluate("String(window.__vxKeySeen)");
        if (!seen || seen->empty()) g_usleep(10000);
    }
    if (!seen || seen->empty()) Fail("the key " + s.args[1] + " did not reach the page");
    Settle();
    if (!driver.WaitIdle()) Fail("the handlers did not finish within 10 seconds");
    CheckUnanswered();
}

void Scenario::TimeZone(const Step& s) {
    Require(s, 1);
    if (app_) Fail("time-zone goes before start");
    setenv("TZ", s.args[0].c_str(), 1);
    // Makes the C library take over the new value of TZ at once.
    tzset();
}

// A fresh working folder, settings file, ODBC configuration and channel folder.
fs::path PrepareSandbox(std::string& error) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array. It
    // creates the folder for the current user alone.
    char pattern[] = "/tmp/vexlo-scenario-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "cannot create a temporary folder";
        return {};
    }
    const fs::path root = pattern;
    const fs::path work = root / "work";
    fs::create_directories(root / "channel");
    // Sets the mode whatever the umask is, leaving the folder open to its owner only.
    chmod((root / "channel").c_str(), 0700);
    setenv("VEXLO_HOME", work.c_str(), 1);
    setenv("VEXLO_REGISTRY", (root / "registry").c_str(), 1);
    setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
    setenv("VEXLO_CHANNEL_DIR", (root / "channel").c_str(), 1);
    // The user's private folder (the picture just chosen).
    fs::create_directories(root / "private");
    setenv("VEXLO_TEMP_DIR", (root / "private").c_str(), 1);
    setenv("VEXLO_HANDHELD_HOME", (root / "handheld").c_str(), 1);
    // The person's own settings folder (the autostart entry) is left alone.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The variables above are inherited by the programs a scenario starts; this call points the
    // registry of this process at the same file.
    platform::Registry::SetCurrentLocation(root / "registry");
    auto& registry = platform::Registry::Current();
    registry.CreateKey(platform::kTipKey);
    // Scenarios start with the tip switched off; one that is about the tip sets the value back
    // before its start step.
    registry.WriteString(platform::kTipKey, "ShowTip", "0");
    const auto prepared = shell::PrepareWorkingFolder(work, shell::DeliveryFolder());
    if (!prepared.ok) {
        error = prepared.error;
        // An empty path tells the caller to report the error text.
        return {};
    }
    // From here on relative paths mean the sandbox, so the caller's own paths must have been
    // resolved before.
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
    // This and the next line depend on the current folder, which PrepareSandbox changes.
    const fs::path invokedFrom = fs::current_path();
    const fs::path scenarioFolder = fs::absolute(file).parent_path();
    const fs::path root = PrepareSandbox(error);
    if (root.empty()) return "FAIL " + file + ":0: " + error;
    gtk_init(nullptr, nullptr);
    // gtk_init takes the locale from the environment, and with a decimal comma there, 2.5 would be
    // printed as "2,5". The call has to come after it to keep the point.
    std::setlocale(LC_NUMERIC, "C");

    std::string result = "PASS " + file;
    {
        // The inner scope makes the scenario's destructor close the program and its dialogs before
        // the folder they use is removed.
        Scenario scenario(root, invokedFrom, scenarioFolder);
        try {
            scenario.RunAll(parsed.steps, beforeStep);
        } catch (const NestedFailure& failure) {
            result = "FAIL " + file + ":" + std::to_string(failure.line) + ": " + failure.what;
        }
    }
    std::error_code ec;
    std::ofstream(root / "handheld" / "HotSync.close").put('\n');  // the manager the program started
    // The process leaves the sandbox before deleting it, so its current folder still exists
    // afterwards. Errors in the clean-up do not change the result.
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
    return result;
}

}  // namespace vexlo::scenario
