#pragma once
#include <string>

namespace vexlo::scenario {

// Runs one scenario file in this process (which it takes over: working
// folder, environment, display connection) and returns "PASS file" or
// "FAIL file:line: what was expected, what was seen".
std::string RunScenarioFile(const std::string& file);

}  // namespace vexlo::scenario
