/*
 * Checks the two text helpers' promises: arbitrary bytes come out as valid UTF-8, and length
 * limits count characters, not bytes. Valid input passes unchanged, while stray bytes are read as
 * Windows-1252, one character each.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

namespace vexlo {
namespace {

TEST(Text, EveryByteStringBecomesValidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"Crème brûlée", "Crème brûlée"},                       // valid text is left alone
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},  // CJK
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},               // outside the BMP
        {"A\xE9" "BC", "AéBC"},                                 // Latin-1 / Windows-1252 é
        {"\x80 \x99 \x9C", "€ ™ œ"},                            // the code page's own range
        {"\xC3", "Ã"},                                          // a sequence cut short
        {"\xC0\x80", "À€"},                                     // overlong NUL
        {"\xED\xA0\x80", "í\xC2\xA0€"},                                // surrogate half
        {"\xF4\x90\x80\x80", "ô\xC2\x90€€"},                    // above U+10FFFF
        {"\xFF", "ÿ"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(ValidUtf8(bytes), text) << bytes;
        // Output must already be valid, so a second pass may not convert it again; otherwise é
        // would turn into two characters.
        EXPECT_EQ(ValidUtf8(ValidUtf8(bytes)), ValidUtf8(bytes)) << "stable: " << bytes;
    }
}

TEST(Text, LimitsCountCharactersAndNeverSplitOne) {
    const std::string cjk20 = [] {
        std::string s;
        for (int i = 0; i < 20; ++i) s += "\xE5\x90\x8D";  // 名
        return s;
    }();
    EXPECT_EQ(CharacterCount(cjk20), 20u);
    // Each character takes three bytes, so 15 characters are 45 of the 60 bytes.
    EXPECT_EQ(CutCharacters(cjk20, 15), cjk20.substr(0, 45));
    // A limit beyond the length returns the whole text.
    EXPECT_EQ(CutCharacters(cjk20, 50), cjk20);
    EXPECT_EQ(CharacterCount("Crème brûlée"), 12u);
    EXPECT_EQ(CutCharacters("Crème brûlée", 4), "Crèm");
    // The third character alone is four bytes long, so a limit of 3 keeps six bytes.
    EXPECT_EQ(CutCharacters("ab\xF0\x9F\x98\x80" "cd", 3), "ab\xF0\x9F\x98\x80");
    EXPECT_EQ(CutCharacters("abc", 0), "");
}

}  // namespace
}  // namespace vexlo
