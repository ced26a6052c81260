#pragma once
// The birth date and form of address of a user (table UserMoreInfoDB, at most
// one row per user). Reads and writes go through the connection of the page
// controller that uses it, so they can join that controller's transaction.
#include <cstdint>
#include <optional>

#include "data/RowVersion.h"

namespace vexlo {

class CQuenbyDB;

class CUserMoreInfoDB {
public:
    // Forms of address as stored in Gender.
    enum Gender : int { Mr = 0, Ms = 1, Mrs = 2 };

    explicit CUserMoreInfoDB(CQuenbyDB& owner) : owner_(owner) {}

    // Loads the user's row; false (and nothing loaded) when there is none.
    bool Read(int userId);
    // The user's row as Read found it (also when its date could not be read).
    [[nodiscard]] const std::optional<RowVersion>& Version() const { return version_; }
    // The next Write updates the row only while it is as `shown` (the row a
    // page showed); nullopt: no check.
    void ExpectUnchanged(std::optional<RowVersion> shown) { expected_ = std::move(shown); }
    // The last Write was refused because the row changed since it was shown.
    [[nodiscard]] bool ChangedSinceShown() const { return changedSinceShown_; }
    // The values the next Write stores for the user.
    void Set(int userId, int year, int month, int day, int gender);
    // Updates the user's row in place (attribute 'U' unless it is 'N', the
    // handheld id untouched) or adds one (handheld id 0, attribute 'N').
    bool Write();

    [[nodiscard]] bool Loaded() const { return loaded_; }
    [[nodiscard]] int UserId() const { return userId_; }
    [[nodiscard]] int Year() const { return year_; }
    [[nodiscard]] int Month() const { return month_; }
    [[nodiscard]] int Day() const { return day_; }
    [[nodiscard]] int GenderValue() const { return gender_; }

private:
    CQuenbyDB& owner_;
    int userId_ = 0;
    std::int16_t year_ = 0;
    std::int16_t month_ = 0;
    std::int16_t day_ = 0;
    int gender_ = Mr;
    bool loaded_ = false;
    std::optional<RowVersion> version_;
    std::optional<RowVersion> expected_;
    bool changedSinceShown_ = false;
};

}  // namespace vexlo
