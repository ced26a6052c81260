#pragma once
// The per-user working folder the program runs in: res/ with the database and
// the handheld files, images/ with the photographs. It is filled from the
// files delivered with the program on first run; existing files, the
// database above all, are never overwritten.
#include <filesystem>
#include <string>
#include <vector>

namespace vexlo::shell {

// $VEXLO_HOME, else $XDG_DATA_HOME/vexlo, else ~/.local/share/vexlo.
std::filesystem::path DefaultWorkingFolder();
// The files delivered with the program (database, placeholder picture,
// handheld stand-in): $VEXLO_DELIVERY, else DeliveryFolderFor the running
// program (/proc/self/exe).
std::filesystem::path DeliveryFolder();
// <the program's folder>/../share/vexlo, where an installation puts them, when
// that folder exists; else, for a program inside the build tree (the program,
// the tests), the build's delivery folder; else the first, which is missing.
std::filesystem::path DeliveryFolderFor(const std::filesystem::path& program);

struct PrepareResult {
    bool ok = false;
    std::vector<std::filesystem::path> copied;  // relative paths newly copied
    std::string error;                          // what failed, for the user
};

// Copies every delivered file that the working folder lacks, and removes the
// temporaries of replacements that never ended (platform/AtomicFile.h).
PrepareResult PrepareWorkingFolder(const std::filesystem::path& workingFolder,
                                   const std::filesystem::path& deliveryFolder);

}  // namespace vexlo::shell
