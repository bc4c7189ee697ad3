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
void AppendCp437AsUtf8(std::string_view text, std::string& out);
// The UTF-8 form of each of the 256 code page 437 bytes as text is written (bytes below
// 128 as they are), padded to four bytes so that a writer moves each in one copy.
struct Utf8Form {
    char bytes[4];
    std::uint8_t length;
};
const Utf8Form* Utf8Forms();

// Where a UTF-8 text stops converting to code page 437.
struct Utf8Fault {
    std::size_t column = 0;     // the character's place in the text, from 1
    std::string bytes;          // the character (or the one byte that is not UTF-8)
    char32_t character = 0;     // the character, when it is UTF-8
    bool notUtf8 = false;
};
// Appends UTF-8 text to out as code page 437; at a character that code page 437 lacks,
// or bytes that are not UTF-8, stops there and says which.
std::optional<Utf8Fault> DecodeUtf8ToCp437(std::string_view text, std::string& out);
// "character 7: — (U+2014) has no code page 437 form", for messages.
std::string DescribeUtf8Fault(const Utf8Fault& fault);
// Whether a text is UTF-8 as an editor writes it; beyondAscii is set when it holds a
// character from U+0080 up.
bool IsUtf8(std::string_view text, bool& beyondAscii);
// UTF-8 text as code page 437; nothing when the text is not UTF-8 or holds a character
// without a code page 437 form.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// The first character of a UTF-8 text that code page 437 lacks (its UTF-8 bytes), or
// the first byte that is not UTF-8; empty when the whole text converts.
std::string FirstCharacterWithoutCp437(std::string_view text);

// Text typed on a command line for a macro: converted from UTF-8 when the locale's
// character set is UTF-8, else taken as code page 437 bytes. Nothing when a character
// has no code page 437 form. Plain ASCII is itself either way.
std::optional<std::string> CommandLineToCp437(std::string_view text);
bool LocaleIsUtf8();
// For the tool frame, from the start of a run (true) to its end (false): the character
// set of the user's locale is taken from the environment (setlocale) when LocaleIsUtf8
// is first asked, so a run that never asks reads no locale files. Otherwise the process
// keeps the locale it has.
void TakeLocaleWhenNeeded(bool wanted);

// Upper-casing of macro text and names inside macros: a..z and code page 437's own
// letter pairs from 128 up.
std::uint8_t UpperCp437(std::uint8_t c);
std::string UpperCp437(std::string text);

}  // namespace quillkit
