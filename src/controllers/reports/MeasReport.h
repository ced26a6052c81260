#pragma once
// Controller of the body measurement report (form "DailyMeasReport", table
// MeasurementDB): one measurement with its extension row in the user's
// units, and the figures derived from it.
#include <array>
#include <string>

#include "MeasurementReport.h"

namespace vexlo {

class CMeasReport : public CMeasurementReport {
public:
    CMeasReport();

    // The page's 20 cells of a measurement, "measure1" first.
    struct Measurement {
        std::array<double, 10> lengths{};  // inches, in the order of the cells
        double weight = 0.0;               // pounds
        double fat = 0.0;                  // percent
        bool extended = false;             // an extension row exists
        double forearm = 0.0, wrist = 0.0, abdominals = 0.0;  // inches
        int height = 0;                                       // inches
    };
    static std::array<std::string, 20> Cells(const Measurement& m, bool centimetres, bool kilograms);

protected:
    void ShowCells(PageDocument& doc, const Record& row, int userId) override;
    void ShowUserExtras(PageDocument& doc, int userId) override;

private:
    bool centimetres_ = false;
    bool kilograms_ = false;
};

}  // namespace vexlo
