#pragma once
// Text the program hands to page scripts and numbers it writes into pages.
#include <string>
#include <string_view>

namespace vexlo {

// A JavaScript string literal holding exactly `text` (double-quoted, every
// character that could end or alter the literal escaped).
std::string JsString(std::string_view text);

// printf-style formatting that always uses the C locale ("36.50" everywhere).
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Parses a number written in the C locale; nullopt-like false on junk.
bool ParseDoubleC(std::string_view text, double& out);

}  // namespace vexlo
