#pragma once
// The extension row of a physical measurement (table MeasExtDB, at most one
// row per measurement): the height in whole inches and three further girths
// in inches. Reads and writes go through the connection of the controller
// that uses it, so they can join that controller's transaction.
#include <optional>

#include "data/RowVersion.h"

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
    // untouched) or adds one (handheld id 0, attribute 'N'). With `expected`
    // (the row as a page showed it) an update is made only while the row is
    // still so; `changedSinceShown` then tells a refusal for that.
    bool Save(int measurementId, const Values& values, const RowVersion* expected = nullptr,
              bool* changedSinceShown = nullptr);
    // The row as the last Load read it, or as the last Save left it.
    [[nodiscard]] const std::optional<RowVersion>& Version() const { return version_; }
    int Count(int measurementId);

private:
    CQuenbyDB& owner_;
    std::optional<RowVersion> version_;
};

}  // namespace vexlo
