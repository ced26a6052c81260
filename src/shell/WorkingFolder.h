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
// $VEXLO_DELIVERY, else the folder the build delivered the files into.
std::filesystem::path DeliveryFolder();

struct PrepareResult {
    bool ok = false;
    std::vector<std::filesystem::path> copied;  // relative paths newly copied
    std::string error;                          // what failed, for the user
};

// Copies every delivered file that the working folder lacks.
PrepareResult PrepareWorkingFolder(const std::filesystem::path& workingFolder,
                                   const std::filesystem::path& deliveryFolder);

}  // namespace vexlo::shell
