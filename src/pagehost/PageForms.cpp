/*
 * Keeps the fixed tables that tie page forms to their elements, and the registry that ties form
 * ids to controllers. Each table is a function-local static, built on first call and then shared
 * by reference, so callers must not expect a fresh copy. Controllers enter through
 * RegisterPageController and are found again by form id, or gathered once each for changes that
 * concern them all. The registry stores plain pointers and owns none of them, so a controller has
 * to outlive its lookups.
 */
#include "PageForms.h"

#include <algorithm>

#include "data/Value.h"

namespace vexlo {

const std::vector<std::string>& WiringFormOrder() {
    static const std::vector<std::string> order = {
        "ExSetup",         "UserSetup",        "MealSetup",          "MeasurementSheet",  "DailyMealSheet",
        "DailyExec1Sheet", "DailyExec2Sheet",  "DailyAeroSheet",     "UpperBodyReport",   "LowerBodyReport",
        "AerobicsReport",  "DailyMealReport",  "DailyMeasReport",    "start",             "ChartReport",
        "ImageReport",     "NewCycle",         "IrrMeasurementSheet", "SleepSheet",       "SleepChartReport",
        "VitalChartReport", "VitalMeasReport", "SleepMeasReport"};
    return order;
}

// Holds the same 23 ids as WiringFormOrder; only positions 6 to 12 differ, where the daily sheets
// and body reports are arranged another way. A new form has to be added to both lists.
const std::vector<std::string>& DispatchFormOrder() {
    static const std::vector<std::string> order = {
        "ExSetup",         "UserSetup",       "MealSetup",       "MeasurementSheet", "DailyMealSheet",
        "DailyAeroSheet",  "UpperBodyReport", "AerobicsReport",  "DailyMealReport",  "LowerBodyReport",
        "DailyExec1Sheet", "DailyExec2Sheet", "DailyMeasReport", "start",            "ChartReport",
        "ImageReport",     "NewCycle",        "IrrMeasurementSheet", "SleepSheet",   "SleepChartReport",
        "VitalChartReport", "VitalMeasReport", "SleepMeasReport"};
    return order;
}

// Position matters here: kImageOnlyButtons counts the first eight entries, "Add" to "cancel", so
// inserting or moving a name among them changes which buttons are limited to image inputs.
const std::vector<std::string>& WiredButtonNames() {
    static const std::vector<std::string> names = {
        "Add",  "Save",     "First",          "Prev",   "Next",           "Last",     "delete",
        "cancel", "before_unload", "vc_msg",  "ab_dlg", "bk_changed",     "utilities_dlg", "Browse",
        "Show", "DelImg",   "prevpage",       "nextPage", "CreateNewCycle", "View",   "Restore",
        "copyusda", "blnUSDAButton", "radioSim", "RemoveFromInterval", "AddToInterval"};
    return names;
}

// Every form of the two order lists has an entry except "start", so a lookup must cope with a
// missing key.
const std::map<std::string, std::vector<std::string>>& WatchedSelects() {
    static const std::map<std::string, std::vector<std::string>> selects = [] {
        std::map<std::string, std::vector<std::string>> m;
        const std::vector<std::string> setup = {"AllUserCtrl", "ExGroup", "ExMuscle", "type", "usdacoll",
                                                "usda_category"};
        const std::vector<std::string> log = {"bodypart", "category", "day", "set1to5", "set6", "AllUserCtrl",
                                              "status"};
        const std::vector<std::string> report = {"day", "AllUserCtrl", "mealsupplement"};
        for (const char* f : {"ExSetup", "UserSetup", "MealSetup"}) m[f] = setup;
        m["MeasurementSheet"] = {"unit1", "unit2", "measureno", "AllUserCtrl"};
        m["DailyMealSheet"] = {"category", "type", "day", "AllUserCtrl", "hours", "minutes", "amorpm", "unit"};
        for (const char* f : {"DailyExec1Sheet", "DailyExec2Sheet"}) m[f] = log;
        m["DailyAeroSheet"] = {"category", "day", "AllUserCtrl", "status"};
        for (const char* f : {"UpperBodyReport", "LowerBodyReport", "AerobicsReport", "DailyMealReport",
                              "DailyMeasReport"})
            m[f] = report;
        m["ChartReport"] = {"AllUserCtrl", "CompareOn"};
        for (const char* f : {"ImageReport", "SleepChartReport", "VitalChartReport"}) m[f] = {"AllUserCtrl"};
        m["NewCycle"] = {"AllUserCtrl", "backup"};
        for (const char* f : {"IrrMeasurementSheet", "SleepSheet"}) m[f] = {"measureno", "AllUserCtrl"};
        for (const char* f : {"VitalMeasReport", "SleepMeasReport"}) m[f] = {"AllUserCtrl", "day"};
        return m;
    }();
    return selects;
}

namespace {
std::map<std::string, CQuenbyDB*>& Controllers() {
    static std::map<std::string, CQuenbyDB*> controllers;
    return controllers;
}
}  // namespace

// Registering the same spelling again replaces the earlier controller, while a spelling that
// differs only in case adds a second entry.
void RegisterPageController(const std::string& formId, CQuenbyDB* controller) { Controllers()[formId] = controller; }

// Scans instead of using find() because the map's keys are case-sensitive. If two keys differ only
// in case, the first in byte order wins, "Start" before "start".
CQuenbyDB* PageController(const std::string& formId) {
    for (const auto& [id, controller] : Controllers())
        if (EqualsNoCase(id, formId)) return controller;
    return nullptr;
}

std::vector<CQuenbyDB*> RegisteredPageControllers() {
    std::vector<CQuenbyDB*> out;
    // One controller may serve several forms, so duplicates are dropped by pointer; null entries
    // are skipped.
    for (const auto& [id, controller] : Controllers())
        if (controller && std::find(out.begin(), out.end(), controller) == out.end()) out.push_back(controller);
    return out;
}

}  // namespace vexlo
