#pragma once
// Text as the program hands it on. Stored text is outside input: the handheld
// side writes one-byte Windows-1252 text, people type any script. Everything a
// page, list, message box or window title receives goes through ValidUtf8, and
// every limit counts characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace vexlo {

// Valid UTF-8 passes unchanged; every byte that does not belong to a valid
// UTF-8 sequence is read as Windows-1252 and converted.
std::string ValidUtf8(std::string_view bytes);
// Characters of a UTF-8 text (a stray byte counts as one).
std::size_t CharacterCount(std::string_view utf8);
// The first `maxChars` characters, never split inside a character.
std::string CutCharacters(std::string_view utf8, std::size_t maxChars);

}  // namespace vexlo
