// vexlo-crash-workload: the program, started in this process on the working
// folder of $VEXLO_HOME, saving as a person would through its pages, over and
// over, until it is killed. Each iteration saves a workout day, a meal day, a
// measurement photo (a new one, then a replacement), a reference food copied
// into the meal catalogue, a user added and deleted, and a new cycle.
//
// Before each save a "begin" line goes to the journal, after the program
// reported the save done (no error shown, the page back to its saved state) a
// "done" line; each line is flushed to the disk before the program goes on.
//
// Standard output: "ready" once the program has started and shows its start
// page with no message; then it waits for a line on standard input ("go"
// starts the saves; the end of the input ends the program). "saving KIND"
// once a save's begin line is on the disk, "iteration N" after each iteration. A start that shows a message or fails prints
// "start-failed: ..." and ends with status 3; a save the program refused or
// did not finish prints "workload-failed: ..." and ends with status 4.
//
// Usage: vexlo-crash-workload JOURNAL PICTURE... LARGE-PICTURE (at least two;
// the last replaces the others).
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Journal.h"
#include "data/DbSession.h"
#include "handheldsim/HandheldState.h"
#include "pagehost/ExSetupView.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgramClock.h"
#include "platform/Registry.h"
#include "platform/Sound.h"
#include "shell/ExSetupApp.h"
#include "shell/MainFrame.h"
#include "support/PageDriver.h"

namespace fs = std::filesystem;

namespace vexlo::crash {
namespace {

struct WorkloadFailure {
    std::string what;
};

[[noreturn]] void Fail(const std::string& what) { throw WorkloadFailure{what}; }

// The journal: every line reaches the disk before the workload goes on.
class JournalFile {
public:
    explicit JournalFile(const std::string& path) {
        fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) Fail("cannot open the journal " + path);
    }
    ~JournalFile() { close(fd_); }
    void Line(const std::string& line) {
        const std::string text = line + "\n";
        if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fdatasync(fd_) != 0)
            Fail("cannot write the journal");
    }

private:
    int fd_ = -1;
};

class Workload {
public:
    Workload(std::string journalPath, std::vector<std::string> pictures)
        : journalPath_(std::move(journalPath)), journal_(journalPath_), pictures_(std::move(pictures)) {
        const JournalState previous = ReadJournal(journalPath_);
        seq_ = previous.lastSeq;
        iteration_ = previous.lastIteration + 1;
        // The picture the file dialog answers with; the viewer is never started.
        platform::SetFileDialogHook([this](const platform::FileDialogRequest&) -> std::optional<platform::FileDialogAnswer> {
            return platform::FileDialogAnswer{nextPicture_};
        });
        platform::SetProgramStartHook([](const std::vector<std::string>&) { return true; });
        platform::SetSoundOutput(false);
        // The new cycle's guided steps: every box ticked, then OK.
        platform::SetDialogHook([this](GtkWindow* dialog) { AnswerGuidedStep(dialog); });
    }
    ~Workload() {
        platform::SetDialogHook({});
        platform::SetFileDialogHook(nullptr);
        platform::SetProgramStartHook(nullptr);
    }

    // Starts the program as a person would; true when it shows its start page
    // and said nothing.
    void Start() {
        SetClock();
        std::vector<std::string> words = {"vexlo"};
        const auto commandLine = platform::ParseCommandLine(words);
        app_ = std::make_unique<shell::CExSetupApp>();
        const int status = app_->Start(commandLine);
        if (status != shell::CExSetupApp::kRunning) Fail("the program did not start (status " + std::to_string(status) + ")");
        driver_ = std::make_unique<testing::PageDriver>(*app_->View());
        if (!driver_->WaitIdle(60000)) Fail("the start page was not shown within 60 seconds");
        if (auto box = boxes_.Next()) Fail("the start showed the message \"" + box->text + "\"");
    }

    void RunForever() {
        for (;; ++iteration_) {
            journal_.Line("iter " + std::to_string(iteration_));
            SetClock();
            StorePhoto(pictures_[static_cast<size_t>(iteration_) % (pictures_.size() - 1)]);
            SaveWorkoutDay();
            SaveMealDay();
            CopyReferenceFood();
            AddAndDeleteUser();
            StorePhoto(pictures_.back());  // the large picture over the photo of the measurement shown
            CreateNewCycle();
            std::cout << "iteration " << iteration_ << std::endl;
        }
    }

private:
    // Each iteration is a new day: new log days, a new archive name.
    void SetClock() {
        ProgramClock::Set({AddDays(Date{2024, 1, 1}, iteration_), {9, 0, 0}});
        if (app_ && app_->MainFrame()) app_->MainFrame()->OnTimeChange();
    }

    void Act(const std::string& error, const std::string& what) {
        if (!error.empty()) Fail(what + ": " + error);
        if (auto unanswered = boxes_.TakeUnanswered()) Fail(what + ": " + *unanswered);
    }
    void Open(const std::string& page) {
        Act(driver_->Open(page), "opening " + page);
        Settle("opening " + page);
    }
    std::string Read(std::optional<std::string> value, const std::string& what) {
        if (!value) Fail("the page has no " + what);
        return *value;
    }
    // Messages shown since the last call; an error or a warning means the
    // save was not done.
    std::vector<platform::MessageBoxRequest> Settle(const std::string& what) {
        std::vector<platform::MessageBoxRequest> seen;
        while (auto box = boxes_.Next()) {
            if (box->Icon() == platform::MB_ICONERROR || box->Icon() == platform::MB_ICONWARNING)
                Fail(what + ": the program said \"" + box->text + "\"");
            seen.push_back(*box);
        }
        if (auto unanswered = boxes_.TakeUnanswered()) Fail(what + ": " + *unanswered);
        return seen;
    }
    long Begin(const std::string& kind, const std::string& user, const std::string& key, const std::string& value) {
        ++seq_;
        journal_.Line("begin " + std::to_string(seq_) + " " + EscapeField(kind) + " " + EscapeField(user) + " " +
                      EscapeField(key) + " " + EscapeField(value));
        std::cout << "saving " << kind << std::endl;
        return seq_;
    }
    void Done(long seq, const std::string& key, const std::string& value) {
        journal_.Line("done " + std::to_string(seq) + " " + EscapeField(key) + " " + EscapeField(value));
    }
    std::string Tag(const char* kind) const { return std::string(kind) + "-" + std::to_string(seq_ + 1); }

    void RequireSaved(const std::string& what) {
        if (Read(driver_->Value("save_move"), "save_move") != "0") Fail(what + ": the page still holds unsaved edits");
    }

    void SaveLogDay(const char* page, const char* kind) {
        Open(page);
        const std::string user = Read(driver_->Selected("AllUserCtrl"), "user list");
        const std::string day = Read(driver_->Selected("day"), "day list");
        // A day still a template is made a planned day first, as a person
        // does before writing into it.
        if (driver_->Selected("status").value_or("") == "0") {
            Act(driver_->Choose("status", "1"), std::string("planning the ") + kind + " day");
            Settle(std::string("planning the ") + kind + " day");
        }
        const std::string note = Tag(kind);
        Act(driver_->Type("note", note), std::string("typing the ") + kind + " note");
        const long seq = Begin(kind, user, user + ":" + day, note);
        Act(driver_->Click("Save"), std::string("saving the ") + kind + " day");
        Settle(std::string("saving the ") + kind + " day");
        RequireSaved(std::string("saving the ") + kind + " day");
        Done(seq, user + ":" + day, note);
    }
    void SaveWorkoutDay() { SaveLogDay("dailyexec1.htm", "workout"); }
    void SaveMealDay() { SaveLogDay("dailymeal.htm", "meal"); }

    void StorePhoto(const std::string& picture) {
        Open("measurements.htm");
        const std::string user = Read(driver_->Selected("AllUserCtrl"), "user list");
        const std::string shown = Read(driver_->Attribute("thumbimage", "data-photo"), "photo");
        // A stored photo is "<measurement id>0.jpg"; the placeholder is not one.
        const bool replacing = std::regex_match(shown, std::regex("[0-9]+0\\.jpg")) && fs::exists(fs::path("images") / shown);
        nextPicture_ = picture;
        Act(driver_->Click("Browse"), "choosing a photo");
        Settle("choosing a photo");
        if (Read(driver_->Value("save_move"), "save_move") != "1") Fail("choosing a photo: the photo is not pending");
        const long seq = Begin("photo", user, replacing ? shown : FirstPhotoName(user), kAnyPhoto);
        Act(driver_->Click("Save"), "storing the photo");
        Settle("storing the photo");
        RequireSaved("storing the photo");
        const std::string stored = Read(driver_->Attribute("thumbimage", "data-photo"), "photo");
        const std::string hash = ContentHash((fs::path("images") / stored).string());
        if (stored.empty() || hash.empty()) Fail("storing the photo: the page shows no stored photo");
        Done(seq, stored, hash);
    }

    // The file a first photo of the page's measurement gets: the page opens
    // on the user's first measurement (written as the day's default when
    // there was none). After a new cycle the ids start again, so the name
    // may be one a cleared photo had. "new" when it cannot be read.
    static std::string FirstPhotoName(const std::string& user) {
        DbSession db;
        const auto id = db.Count("select min(ID) from MeasurementDB where UserID = ?", {std::int64_t{std::stoi(user)}});
        return id && *id > 0 ? std::to_string(*id) + "0.jpg" : "new";
    }

    void CopyReferenceFood() {
        Open("meal_setup.htm");
        Act(driver_->Check("useusda", "on"), "switching to the reference foods");
        const auto groups = driver_->Options("usda_category");
        if (!groups) Fail("the meal set-up has no reference food groups");
        for (const auto& group : *groups) {
            Act(driver_->Choose("usda_category", group.second), "choosing a food group");
            const auto foods = driver_->Options("usdacoll");
            if (!foods || foods->empty()) continue;
            const std::string id = foods->front().second;
            Act(driver_->Choose("usdacoll", id), "choosing a reference food");
            const long seq = Begin("food", "0", id, "added");
            Act(driver_->Click("copyusda"), "copying a reference food");
            Settle("copying a reference food");
            Done(seq, id, "added");
            Act(driver_->Check("useusda", "on"), "switching back from the reference foods");
            return;
        }
        Fail("no reference food is left to copy");
    }

    void AddAndDeleteUser() {
        Open("user_setup.htm");
        const std::string name = Tag("user");
        Act(driver_->Click("Add"), "adding a user");
        Act(driver_->Type("pfcombotxt_text", name), "typing the user's name");
        long seq = Begin("user", "0", name, "present");
        Act(driver_->Click("Save"), "saving the new user");
        Settle("saving the new user");
        RequireSaved("saving the new user");
        Done(seq, name, "present");

        boxes_.Answer(platform::IDYES);
        seq = Begin("user", "0", name, "absent");
        Act(driver_->Click("Delete"), "deleting the user");
        const auto seen = Settle("deleting the user");
        if (seen.empty()) Fail("deleting the user: no question was asked");
        Done(seq, name, "absent");
    }

    void CreateNewCycle() {
        Open("newcycle.htm");
        const auto before = Archives();
        Act(driver_->Choose("AllUserCtrl", "1"), "choosing the user of the new cycle");
        boxes_.Answer(platform::IDYES);
        const long seq = Begin("cycle", "1", "new", "new");
        stepsAnswered_ = 0;
        Act(driver_->Click("CreateNewCycle"), "creating a new cycle");
        Settle("creating a new cycle");
        if (stepsAnswered_ != 3) Fail("creating a new cycle: " + std::to_string(stepsAnswered_) + " of 3 steps shown");
        std::string created;
        for (const auto& name : Archives())
            if (!before.count(name)) created = name;
        if (created.empty()) Fail("creating a new cycle: no archive was written");
        Done(seq, created, created);
    }

    static std::set<std::string> Archives() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("res", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("ZeltBK", 0) == 0 && entry.path().extension() == ".mdb") names.insert(entry.path().stem().string());
        }
        return names;
    }

    void AnswerGuidedStep(GtkWindow* dialog) {
        ++stepsAnswered_;
        for (const auto& control : platform::ReadDialog(dialog).controls)
            if (control.checkBox && !control.checked) platform::PressDialogControl(dialog, control.label);
        for (int i = 0; i < 50 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
        platform::PressDialogControl(dialog, "OK");
        for (int i = 0; i < 50 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    }

    std::string journalPath_;
    JournalFile journal_;
    std::vector<std::string> pictures_;
    std::string nextPicture_;
    long seq_ = 0;
    long iteration_ = 0;
    int stepsAnswered_ = 0;
    testing::MessageBoxRecorder boxes_;
    std::unique_ptr<shell::CExSetupApp> app_;
    std::unique_ptr<testing::PageDriver> driver_;
};

}  // namespace
}  // namespace vexlo::crash

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: vexlo-crash-workload JOURNAL PICTURE... LARGE-PICTURE\n";
        return 2;
    }
    // The settings file of this run; no tip at start; the package of a new
    // cycle goes to a handheld user of the stand-in.
    if (const char* registry = std::getenv("VEXLO_REGISTRY")) vexlo::platform::Registry::SetCurrentLocation(registry);
    auto& registry = vexlo::platform::Registry::Current();
    registry.CreateKey(vexlo::platform::kTipKey);
    registry.WriteString(vexlo::platform::kTipKey, "ShowTip", "0");
    const std::string infoKey = "Software\\Microsoft\\Windows\\CurrentVersion\\ZeltInfo";
    registry.CreateKey(infoKey);
    registry.WriteString(infoKey, "HotSyncName", "Crash Palm");
    vexlo::handheldsim::WriteUsers(vexlo::handheldsim::Home(), {"Crash Palm"});
    gtk_init(nullptr, nullptr);
    std::setlocale(LC_NUMERIC, "C");

    std::vector<std::string> pictures(argv + 2, argv + argc);
    try {
        vexlo::crash::Workload workload(argv[1], pictures);
        try {
            workload.Start();
        } catch (const vexlo::crash::WorkloadFailure& failure) {
            std::cout << "start-failed: " << failure.what << std::endl;
            return 3;
        }
        std::cout << "ready" << std::endl;
        std::string go;
        if (!std::getline(std::cin, go)) _exit(0);  // only the start was asked for
        // The preloaded crash point (crash_point.c) counts from the first save on.
        if (const char* arm = std::getenv("VEXLO_CRASH_ARM")) setenv("VEXLO_CRASH_AT_OPEN", arm, 1);
        workload.RunForever();
    } catch (const vexlo::crash::WorkloadFailure& failure) {
        std::cout << "workload-failed: " << failure.what << std::endl;
        _exit(4);
    }
    return 0;
}
