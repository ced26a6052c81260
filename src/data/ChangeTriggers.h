#pragma once
// The server side of the change notifications: on a shared PostgreSQL server
// every table of the program's schema has a statement trigger that sends a
// notification on one channel after each committed write, naming the table
// (ChangeFeed listens on it). The server's schema is built with them, so a
// desk's role never needs the right to create anything.
#include <string>

namespace vexlo {

class DbSession;

inline constexpr const char* kChangeChannel = "vexlo_data_changed";

// Creates the notification function and, on every table of the database's
// schema that lacks it, the statement trigger that calls it after each
// insert, update or delete. Idempotent, and writes nothing when every table
// has its trigger; false (and why in `error`) when the server refused.
bool EnsureChangeTriggers(DbSession& session, std::string* error = nullptr);

namespace detail {
// The same inside the caller's transaction (the schema's).
bool CreateChangeTriggers(DbSession& session, std::string* error);
}  // namespace detail

}  // namespace vexlo
