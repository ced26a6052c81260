#pragma once
// Values shared by every page controller for the whole run.
#include <cstdint>
#include <string>

namespace vexlo {

// The data source every connection uses; backup mode switches it.
extern std::string DataSourceName;
extern bool BackupMode;
// The user whose data every page shows.
extern std::uint8_t CurrentUserID;
// A request from one page that the next daily-log page open a given day.
extern int JumpPending;
extern std::uint8_t JumpCategory;
extern std::uint8_t JumpDay;

}  // namespace vexlo
