#pragma once
// The extension row of a physical measurement (table MeasExtDB, at most one
// row per measurement): the height in whole inches and three further girths
// in inches. Reads and writes go through the connection of the controller
// that uses it, so they can join that controller's transaction.
#include <optional>

namespace vexlo {

class CQuenbyDB;

class CBMIDB {
public:
    struct Values {
        int height = 48;  // inches (feet * 12 + inches)
        double abdominals = 0.0;
        double forearm = 0.0;
        double wrist = 0.0;
    };

    explicit CBMIDB(CQuenbyDB& owner) : owner_(owner) {}

    // The row of a measurement, if there is one.
    std::optional<Values> Load(int measurementId);
    // The same, only when the measurement is one of the user's.
    std::optional<Values> LoadOfUser(int measurementId, int userId);
    // Updates the row (attribute 'U' unless it is 'N', the handheld id
    // untouched) or adds one (handheld id 0, attribute 'N').
    bool Save(int measurementId, const Values& values);
    int Count(int measurementId);

private:
    CQuenbyDB& owner_;
};

}  // namespace vexlo
