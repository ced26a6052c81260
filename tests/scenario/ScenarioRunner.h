#pragma once
#include <functional>
#include <string>

namespace vexlo::scenario {

// Runs one scenario file in this process (which it takes over: working
// folder, environment, display connection) and returns "PASS file" or
// "FAIL file:line: what was expected, what was seen". `beforeStep` hears the
// line of each step before it runs.
std::string RunScenarioFile(const std::string& file, const std::function<void(int line)>& beforeStep = {});

}  // namespace vexlo::scenario
