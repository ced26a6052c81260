#pragma once
// Reading scenario files: one step a line, arguments separated by blanks,
// double-quoted arguments with \n, \" and \\ escapes.
#include <optional>
#include <string>
#include <vector>

namespace vexlo::scenario {

struct Step {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

// Splits one line into its words; nullopt (with `error`) on an unclosed quote.
std::optional<std::vector<std::string>> SplitStep(const std::string& line, std::string& error);

struct ParsedScenario {
    std::vector<Step> steps;
    int errorLine = 0;
    std::string error;
};
ParsedScenario ParseScenario(const std::string& text);

}  // namespace vexlo::scenario
