#pragma once
// What every page benchmark sets up first: a fresh working folder, registry,
// data source and channel folder under /tmp, prepared as the program's first
// start prepares them, and the median of a series of times.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "shell/WorkingFolder.h"

namespace {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Makes /tmp/NAME-XXXXXX with the working folder "work" inside, points the
// program's settings at it and enters the working folder; returns the root.
inline std::filesystem::path PrepareBenchWorkspace(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern.data());
    setenv("VEXLO_HOME", (root / "work").c_str(), 1);
    setenv("VEXLO_REGISTRY", (root / "registry").c_str(), 1);
    setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
    setenv("VEXLO_CHANNEL_DIR", root.c_str(), 1);
    setenv("VEXLO_TEMP_DIR", root.c_str(), 1);
    vexlo::platform::Registry::SetCurrentLocation(root / "registry");
    vexlo::shell::PrepareWorkingFolder(root / "work", vexlo::shell::DeliveryFolder());
    std::filesystem::current_path(root / "work");
    return root;
}

}  // namespace
