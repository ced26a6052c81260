#pragma once
// Moving a folder to another name in the same parent, as the backup mode
// swaps photo folders: the move either happens completely or not at all, and
// never replaces anything that already has the target name (an empty folder
// included).
#include <filesystem>
#include <system_error>

namespace vexlo {

// Renames `from` to `to`. Fails (and changes nothing) when `from` is not a
// folder or when `to` exists in any form.
bool MoveFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);
// Swaps two folders of the same parent in one step (each takes the other's
// name), so that a folder is replaced by a complete new one and the old one
// can still be put back. Fails (and changes nothing) unless both are folders.
bool ExchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b, std::error_code& ec);

}  // namespace vexlo
