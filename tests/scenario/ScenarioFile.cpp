/*
 * Turns the text of a scenario into numbered steps: ParseScenario reads it line by line, skips
 * blank and # lines, and hands each remaining one to SplitStep, whose first word becomes the verb
 * and the rest the arguments. Parsing stops at the first bad line, whose number comes back with
 * the steps read before it.
 */
#include "ScenarioFile.h"

#include <sstream>

namespace vexlo::scenario {

std::optional<std::vector<std::string>> SplitStep(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string word;
        // A quoted word may be empty, and it ends at its closing quote even with no blank after
        // it: "a"b gives the words a and b.
        if (line[i] == '"') {
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // A backslash at the very end of the line has nothing to escape, so the loop runs
                // out and the quote counts as unclosed.
                if (c == '\\' && i + 1 < line.size()) {
                    const char next = line[++i];
                    word += next == 'n' ? '\n' : next;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return std::nullopt;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

ParsedScenario ParseScenario(const std::string& text) {
    ParsedScenario out;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string error;
        auto words = SplitStep(line, error);
        if (!words) {
            out.errorLine = number;
            out.error = error;
            return out;
        }
        if (words->empty()) continue;
        Step step{number, words->front(), {words->begin() + 1, words->end()}};
        out.steps.push_back(std::move(step));
    }
    return out;
}

}  // namespace vexlo::scenario
