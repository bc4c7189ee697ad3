// Code page 437, the character set of macro text, text files and the shell's screen,
// and its bridge to Unicode for the terminal and for command lines typed in UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillkit {

// The glyph of a code page 437 byte as the PC screen shows it: 1..31 and 127 are the
// PC's graphic symbols (smileys, card suits, arrows), 0 is a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte of a Unicode character: 0..127 are themselves, graphic
// symbols of 1..31 and 127 are taken too; nothing when code page 437 has no such glyph.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

std::string EncodeUtf8(char32_t ch);
// Code page 437 text as UTF-8; bytes below 128 stay as they are.
std::string Cp437ToUtf8(std::string_view text);
// UTF-8 text as code page 437; nothing when the text is not UTF-8 or holds a character
// without a code page 437 form.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// The first character of a UTF-8 text that code page 437 lacks (its UTF-8 bytes), or
// the first byte that is not UTF-8; empty when the whole text converts.
std::string FirstCharacterWithoutCp437(std::string_view text);

// Text typed on a command line for a macro: converted from UTF-8 when the locale's
// character set is UTF-8, else taken as code page 437 bytes. Nothing when a character
// has no code page 437 form.
std::optional<std::string> CommandLineToCp437(std::string_view text);
bool LocaleIsUtf8();

// Upper-casing of macro text and names inside macros: a..z and code page 437's own
// letter pairs from 128 up.
std::uint8_t UpperCp437(std::uint8_t c);
std::string UpperCp437(std::string text);

}  // namespace quillkit
