/*
 * Builds the controllers for the page forms and keeps the form registry pointing at them for as
 * long as this object lives. Each one is constructed, registered under its form id by plain
 * pointer, and then stored with that id in a list that owns it. The destructor walks the same list
 * to take the registrations back.
 */
#include "PageControllers.h"

#include <utility>

#include "controllers/cycles/NewCycle.h"
#include "controllers/logs/DailyAerobicsDB.h"
#include "controllers/logs/DailyLowerBodyDB.h"
#include "controllers/logs/DailyMealsDB.h"
#include "controllers/logs/DailyUpperBodyDB.h"
#include "controllers/reports/AerobicsReport.h"
#include "controllers/reports/ChartReport.h"
#include "controllers/reports/DailyMealReport.h"
#include "controllers/reports/ImageReport.h"
#include "controllers/reports/MeasReport.h"
#include "controllers/reports/SleepChart.h"
#include "controllers/reports/SleepMeasReport.h"
#include "controllers/reports/UBLBReport.h"
#include "controllers/reports/VitalChart.h"
#include "controllers/reports/VitalMeasReport.h"
#include "controllers/setup/ExSetupDb.h"
#include "controllers/setup/MealsDB.h"
#include "controllers/setup/UserDB.h"
#include "controllers/tracking/IrrMeasurement.h"
#include "controllers/tracking/MeasurementDB.h"
#include "controllers/tracking/Sleep.h"
#include "data/QuenbyDB.h"
#include "pagehost/PageForms.h"

namespace vexlo::shell {

// Defined here and not in the header, as only the constructor below uses it. The arguments are
// forwarded unchanged to the controller's constructor.
template <typename Controller, typename... Args>
void PageControllers::Add(const std::string& formId, Args&&... args) {
    auto controller = std::make_unique<Controller>(std::forward<Args>(args)...);
    // The registry gets a plain pointer without ownership. It stays valid when the unique_ptr
    // moves into the vector and when the vector grows, because the controller itself does not move
    // on the heap.
    RegisterPageController(formId, controller.get());
    controllers_.emplace_back(formId, std::move(controller));
}

PageControllers::PageControllers() {
    // Controllers are added here, one line each, in the order of the page form
    // table: ExSetup, UserSetup, MealSetup, MeasurementSheet, DailyMealSheet,
    // DailyAeroSheet, UpperBodyReport, LowerBodyReport, AerobicsReport,
    // DailyMealReport, DailyExec1Sheet, DailyExec2Sheet, DailyMeasReport,
    // ChartReport, ImageReport, NewCycle, IrrMeasurementSheet, SleepSheet,
    // SleepChartReport, VitalChartReport, VitalMeasReport, SleepMeasReport.
    Add<CExSetupDb>("ExSetup");
    Add<CUserDB>("UserSetup");
    Add<CMealsDB>("MealSetup");
    Add<CMeasurementDB>("MeasurementSheet");
    Add<CDailyMealsDB>("DailyMealSheet");
    Add<CDailyAerobicsDB>("DailyAeroSheet");
    // One class serves two forms; the argument tells the two objects apart, so each form has its
    // own instance.
    Add<CUBLBReport>("UpperBodyReport", CUBLBReport::Upper());
    Add<CUBLBReport>("LowerBodyReport", CUBLBReport::Lower());
    Add<CAerobicsReport>("AerobicsReport");
    Add<CDailyMealReport>("DailyMealReport");
    // The form ids only carry numbers: DailyExec1Sheet belongs to the upper body controller and
    // DailyExec2Sheet to the lower body one. Swapping them would compile just as well.
    Add<CDailyUpperBodyDB>("DailyExec1Sheet");
    Add<CDailyLowerBodyDB>("DailyExec2Sheet");
    Add<CMeasReport>("DailyMeasReport");
    Add<CChartReport>("ChartReport");
    Add<CImageReport>("ImageReport");
    Add<CNewCycle>("NewCycle");
    Add<CIrrMeasurement>("IrrMeasurementSheet");
    Add<CSleep>("SleepSheet");
    Add<CSleepChart>("SleepChartReport");
    Add<CVitalChart>("VitalChartReport");
    Add<CVitalMeasReport>("VitalMeasReport");
    Add<CSleepMeasReport>("SleepMeasReport");
}

// Runs before the member list is destroyed, so each form is unregistered, last one first, while
// its controller still exists. No form is left with a pointer to a deleted object.
PageControllers::~PageControllers() {
    for (auto it = controllers_.rbegin(); it != controllers_.rend(); ++it) RegisterPageController(it->first, nullptr);
}

}  // namespace vexlo::shell
