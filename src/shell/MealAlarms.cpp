/*
 * Finds the next planned meal or supplement of today, waits for it on a timer and announces it
 * with tones and a dialog. Control goes round in a loop: ScheduleNextAlarm asks for a delayed
 * reschedule, the hook set in the constructor runs ArmNextAlarm, its timer runs OnAlarm, and that
 * schedules again before it opens the dialog. A second timer restarts the loop at local midnight,
 * also when nothing was left to announce. The plan is read afresh both when an alarm is armed and
 * when it fires, while users_, sound_ and next_ carry state between the steps.
 */
#include "MealAlarms.h"

#include <gtk/gtk.h>

#include <chrono>
#include <set>

#include "DrawnPicture.h"
#include "data/DbSession.h"
#include "pagehost/PageHelpers.h"
#include "platform/Dialogs.h"
#include "pagehost/HostRequests.h"
#include "platform/Sound.h"
#include "platform/Text.h"
#include "platform/Timers.h"

namespace vexlo::shell {

using platform::Timers;
using std::chrono::milliseconds;

namespace {
constexpr std::size_t kMaxUsers = 5;
constexpr std::size_t kUserNameChars = 50;

// The picture across the top of the dialog.
GtkWidget* Banner() {
    const int w = 360, h = 48;
    return DrawnPicture(w, h, [&](cairo_t* cr) {
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, w, 0);
        cairo_pattern_add_color_stop_rgb(fill, 0, 0.13, 0.55, 0.27);
        cairo_pattern_add_color_stop_rgb(fill, 1, 0.55, 0.80, 0.35);
        cairo_set_source(cr, fill);
        cairo_paint(cr);
        cairo_pattern_destroy(fill);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // A clock face: a ring of radius 15 round (28, 24), then two hands from that centre.
        // Stroking clears the path but keeps the colour and line width, so the hands set neither
        // again.
        cairo_arc(cr, 28, 24, 15, 0, 2 * G_PI);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_move_to(cr, 28, 24);
        cairo_line_to(cr, 28, 14);
        cairo_move_to(cr, 28, 24);
        cairo_line_to(cr, 35, 28);
        cairo_stroke(cr);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 20);
        cairo_move_to(cr, 56, 31);
        cairo_show_text(cr, "Time to eat");
    });
}
}  // namespace

CMealAlarms::CMealAlarms() : db_(std::make_unique<DbSession>()) {
    // A write of the meal log stops the pending alarm at once; the log's
    // request waits its second and then arms the next alarm.
    SetMealAlarmHooks({[this] { Timers::Kill(this, kAlarmTimer); },
                       [this] {
                           RefreshUserTable();
                           ArmNextAlarm();
                       }});
    ArmDayChangeTimer();
    // This request comes back through the hooks, so they are set first.
    ScheduleNextAlarm();
}

// The hooks and the timer callbacks hold this object's address, so both are taken back before the
// members go.
CMealAlarms::~CMealAlarms() {
    SetMealAlarmHooks({});
    Timers::KillAll(this);
}

void CMealAlarms::RefreshUserTable() {
    std::vector<AlarmUser> users;
    for (const Record& row : db_->Query("Select ID,UserName from UserDB order by id")) {
        // The limit counts accepted users: a row without an ID is skipped and takes no place.
        if (users.size() == kMaxUsers) break;
        const auto id = row.Int("ID");
        if (!id) continue;
        // The text is made valid UTF-8 before it is cut, so that the cut counts whole characters.
        users.push_back({static_cast<int>(*id), CutCharacters(ValidUtf8(row.Text("UserName")), kUserNameChars)});
    }
    // Only new ids get the default. Entries of users who left the table stay, so a refresh does
    // not undo a mute choice.
    for (const AlarmUser& u : users)
        if (!sound_.count(u.id)) sound_[u.id] = true;
    users_ = std::move(users);
}

void CMealAlarms::SetUserSound(int userId, bool on) { sound_[userId] = on; }

// An id without an entry sounds, which also covers users beyond the five that RefreshUserTable
// reads.
bool CMealAlarms::UserSound(int userId) const {
    const auto it = sound_.find(userId);
    return it == sound_.end() || it->second;
}

void CMealAlarms::ScheduleNextAlarm() {
    RefreshUserTable();
    // The pending alarm stops; after one second the next is looked for. The
    // one wait the meal log's writes and the handheld side's changes use too.
    RescheduleMealAlarmsAfterWrite();
}

std::vector<PlanRow> CMealAlarms::ReadTodaysPlan() {
    std::vector<PlanRow> rows;
    const std::string today = ProgramClock::Today().ToIso();
    for (const Record& r :
         db_->Query("select * from DailyMealsDB where date=? and category=0 order by userid", {Value(today)})) {
        PlanRow row;
        row.userId = static_cast<int>(r.Int("UserID").value_or(0));
        row.day = static_cast<int>(r.Int("day").value_or(0));
        for (int kind = 0; kind < 2; ++kind) {
            auto& slots = kind == 0 ? row.meals : row.supplements;
            std::optional<Record> ext;
            for (int i = 0; i < 6; ++i) {
                const std::string n = std::to_string(i + 1);
                PlanSlot& slot = slots[i];
                // A missing reference becomes 0, not -1, so it is not taken for a slot with its
                // own food list. The column name is built from kind and slot: kind 1 with i = 2
                // reads SuppRef3 and SuppTime3.
                slot.ref = static_cast<int>(r.Int((kind == 0 ? "MealRef" : "SuppRef") + n).value_or(0));
                slot.time = ParseSlotTime(r.Text((kind == 0 ? "MealTime" : "SuppTime") + n));
                if (slot.ref != -1) continue;
                if (!ext) {
                    // Read at the first slot that needs it, then shared by the six slots of this
                    // kind. When no row is found an empty Record is kept, so the later slots do
                    // not query again.
                    const auto found = db_->Query("select * from MealExtDB where ID = ?",
                                                  {Value(std::int64_t{MealExtId(row.userId, row.day, 0, kind)})});
                    ext = found.empty() ? Record() : found.front();
                }
                if (ext->Has("Foods" + n)) slot.items = ParseIdList(ext->Text("Foods" + n));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void CMealAlarms::ArmNextAlarm() {
    const auto rows = ReadTodaysPlan();
    const LocalDateTime now = ProgramClock::Now();
    // An empty result also replaces the old next_, so OnAlarm has no past alarm to announce.
    next_ = FindNextAlarm(rows, now.time, midnightMealDone_);
    if (!next_) return;  // nothing more today: the day change schedules again
    // The alarm is a wall-clock time: the wait is the real time until today's
    // planned hour and minute, so a change to or from summer time before it
    // does not move it. (The meal at midnight, found just after it, waits
    // as long as it is late.)
    long long wait = ProgramClock::MillisecondsUntil({now.date, {next_->at.hour, next_->at.minute, 0}});
    // At 00:00:20 a meal planned for 00:00 gives -20000, which is no usable wait, so the seconds
    // from FindNextAlarm are taken instead.
    if (wait < 0) wait = next_->seconds * 1000;
    Timers::Set(this, kAlarmTimer, milliseconds(wait), [this] { OnAlarm(); });
}

void CMealAlarms::ArmDayChangeTimer() {
    // A new day may announce its own meal at 00:00, so the mark is cleared with every arming,
    // after a clock change too.
    midnightMealDone_ = false;
    // The next local midnight, however long this day is (23 or 25 hours on
    // the days the clocks change).
    Timers::Set(this, kDayChangeTimer, milliseconds(DayChangeDelayMs()),
                [this] { OnDayChange(); });
}

void CMealAlarms::OnDayChange() {
    Timers::Kill(this, kDayChangeTimer);
    Timers::Kill(this, kAlarmTimer);
    ArmDayChangeTimer();
    ScheduleNextAlarm();
    const TimeOfDay now = ProgramClock::Now().time;
    // The rollover state begins only if the timer ran within the minute 00:00. Run at 00:01 or
    // later, the day change reschedules the alarms and leaves rollover_ alone.
    if (now.hour == 0 && now.minute == 0) {
        rollover_ = true;
        Timers::Set(this, kRolloverTimer, milliseconds(RolloverDelayMs(now)), [this] {
            Timers::Kill(this, kRolloverTimer);
            rollover_ = false;
        });
    }
}

// Both waits were worked out from the old clock reading, so neither timer can be kept.
void CMealAlarms::OnSystemTimeChange() {
    Timers::Kill(this, kAlarmTimer);
    ArmDayChangeTimer();
    ScheduleNextAlarm();
}

// A positive ref names one meal; otherwise the slot's own items are listed, and a slot without
// items passes an empty list on. An id not found gives an empty name and keeps its place in the
// list.
std::string CMealAlarms::MealText(const DueEntry& entry, std::size_t nameLength) {
    const auto name = [&](int id) -> std::string {
        const auto found = db_->Query("select meal from MealsSetupDB where id = ?", {Value(std::int64_t{id})});
        return found.empty() ? std::string() : ValidUtf8(found.front().Text("meal"));
    };
    if (entry.plan->ref > 0) return name(entry.plan->ref);
    std::vector<std::string> names;
    for (const int id : entry.plan->items) names.push_back(name(id));
    return ItemListText(names, nameLength);
}

void CMealAlarms::OnAlarm() {
    Timers::Kill(this, kAlarmTimer);
    if (!next_) return;
    // A copy, because next_ is replaced when the next alarm is armed.
    const SlotTime at = next_->at;
    if (at.hour < 0 || at.hour > 23 || at.minute < 0 || at.minute > 59) return;
    RefreshUserTable();
    const auto rows = ReadTodaysPlan();
    const auto due = CollectDue(rows, at);
    std::vector<std::pair<std::string, std::string>> entries;
    // A set, so a user with a meal and a supplement at the same minute counts once in the sound
    // decision.
    std::set<int> concerned;
    for (const DueEntry& entry : due) {
        std::string userName;
        // A user outside the table keeps an empty name; the entry is still announced.
        for (const AlarmUser& u : users_)
            if (u.id == entry.userId) userName = u.name;
        entries.emplace_back(userName, MealText(entry, CharacterCount(userName)));
        concerned.insert(entry.userId);
    }
    const std::string text = AlarmText(entries, at);
    std::vector<bool> sounds;
    for (const int id : concerned) sounds.push_back(UserSound(id));
    if (AlarmSounds(muteAll_, sounds)) platform::PlayTones(platform::AlarmSignal());
    if (beforeDialog_) beforeDialog_(text);
    // ShowDialog returns only when the dialog is closed. Scheduling comes first so that a dialog
    // left open does not hold up the next alarm.
    ScheduleNextAlarm();
    ShowDialog(text);
}

// The text is split in two: the lines fill the list, and the rest follows kAlarmHeader in the
// read-only field above it.
void CMealAlarms::ShowDialog(const std::string& text) {
    const auto [lines, rest] = SplitAlarmText(text);
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Meal Alarm");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_set_spacing(GTK_BOX(box), 6);
    gtk_container_add(GTK_CONTAINER(box), Banner());
    gtk_container_add(GTK_CONTAINER(box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    GtkWidget* header = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(header), (kAlarmHeader + rest).c_str());
    gtk_editable_set_editable(GTK_EDITABLE(header), FALSE);
    gtk_widget_set_can_focus(header, FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(header), 56);
    gtk_container_add(GTK_CONTAINER(box), header);
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (const std::string& line : lines) gtk_list_store_insert_with_values(store, nullptr, -1, 0, line.c_str(), -1);
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The tree view holds its own reference, so the store now goes with the list.
    g_object_unref(store);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), GTK_SELECTION_NONE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list), gtk_tree_view_column_new_with_attributes(
                                                         "", gtk_cell_renderer_text_new(), "text", 0, nullptr));
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // Without horizontal scrolling a long line widens the dialog; many lines scroll within the
    // height.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    gtk_widget_set_size_request(scroll, 440, 180);
    gtk_container_add(GTK_CONTAINER(scroll), list);
    gtk_container_add(GTK_CONTAINER(box), scroll);
    gtk_container_add(GTK_CONTAINER(box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 8);
    // Shows the contents only; the dialog window itself is left to RunDialog.
    gtk_widget_show_all(box);
    platform::RunDialog(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace vexlo::shell
