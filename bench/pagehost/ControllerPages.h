#pragma once
// Every page served by a controller, with the id of its form (the controller
// it is served by), in the order of the program's menu.
namespace {

struct ControllerPage {
    const char* page;
    const char* formId;
};

inline constexpr ControllerPage kControllerPages[] = {
    {"USER_SETUP.HTM", "UserSetup"},
    {"EXERCISE_SETUP.HTM", "ExSetup"},
    {"MEAL_SETUP.HTM", "MealSetup"},
    {"DAILYEXEC1.HTM", "DailyExec1Sheet"},
    {"DAILYEXEC2.HTM", "DailyExec2Sheet"},
    {"DAILYAERO.HTM", "DailyAeroSheet"},
    {"DAILYMEAL.HTM", "DailyMealSheet"},
    {"MEASUREMENTS.HTM", "MeasurementSheet"},
    {"OPTMEASUREMENTS.HTM", "IrrMeasurementSheet"},
    {"SLEEP.HTM", "SleepSheet"},
    {"ULREPORT.HTM", "UpperBodyReport"},
    {"LOREPORT.HTM", "LowerBodyReport"},
    {"AREPORT.HTM", "AerobicsReport"},
    {"MEALREPORT.HTM", "DailyMealReport"},
    {"CHART_REPORT.HTM", "ChartReport"},
    {"VITAL_CHART_REPORT.HTM", "VitalChartReport"},
    {"SLEEP_CHART_REPORT.HTM", "SleepChartReport"},
    {"MEASUREMENT_REPORT.HTM", "DailyMeasReport"},
    {"VITAL_MEASUREMENT_REPORT.HTM", "VitalMeasReport"},
    {"SLEEP_MEASUREMENT_REPORT.HTM", "SleepMeasReport"},
    {"IMAGE_REPORT.HTM", "ImageReport"},
    {"NEWCYCLE.HTM", "NewCycle"},
};

}  // namespace
