/*
 * Checks how the text of a scenario becomes steps: SplitStep cuts one line into words, and
 * ParseScenario turns a whole text into verbs, arguments and line numbers.
 */
#include "ScenarioFile.h"

#include <gtest/gtest.h>

namespace vexlo::scenario {
namespace {

// Repeated spaces make no empty word, but a quoted empty string does, so a step can ask for an
// empty value. A carriage return at the end belongs to no word.
TEST(ScenarioFile, WordsQuotesAndEscapes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"click  Save", {"click", "Save"}},
        {"type note \"two words\"", {"type", "note", "two words"}},
        {R"(expect-message error "\nEnter day from 1 to 84.")", {"expect-message", "error", "\nEnter day from 1 to 84."}},
        {R"(type name "say \"hi\" \\ bye")", {"type", "name", "say \"hi\" \\ bye"}},
        {"expect-value note \"\"", {"expect-value", "note", ""}},
        {"sql \"select 'a|b'\"\r", {"sql", "select 'a|b'"}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto words = SplitStep(c.line, error);
        ASSERT_TRUE(words) << c.line;
        EXPECT_EQ(*words, c.words) << c.line;
    }
    std::string error;
    EXPECT_FALSE(SplitStep("type note \"open", error));
    EXPECT_EQ(error, "unclosed quote");
}

TEST(ScenarioFile, StepsKeepTheirLineNumbersAndSkipComments) {
    const auto parsed = ParseScenario("# set-up\n\nstart\n   # indented comment\nclick Add\n");
    ASSERT_TRUE(parsed.error.empty());
    ASSERT_EQ(parsed.steps.size(), 2u);
    EXPECT_EQ(parsed.steps[0].verb, "start");
    // Lines count from 1, blank and comment lines included.
    EXPECT_EQ(parsed.steps[0].line, 3);
    EXPECT_EQ(parsed.steps[1].line, 5);
    EXPECT_EQ(parsed.steps[1].args, std::vector<std::string>{"Add"});

    const auto broken = ParseScenario("start\nclick \"Add\nopen x\n");
    EXPECT_EQ(broken.errorLine, 2);
}

}  // namespace
}  // namespace vexlo::scenario
