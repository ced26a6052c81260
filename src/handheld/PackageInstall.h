#pragma once
// Queues the handheld application package for the HotSync user's next
// synchronisation (a new cycle re-installs it).
#include <filesystem>

namespace vexlo::handheld {

inline constexpr const char* kPackageFile = "Vexlo.prc";

// Best effort: the person is told when there is no HotSync user or no install
// aide; a refusal of the install aide itself is not reported. True when the
// package was handed to the install aide.
bool InstallHandheldPackage(const std::filesystem::path& resFolder);

}  // namespace vexlo::handheld
