/*
 * Converts text between code page 437 and Unicode, with one glyph table as the source for both
 * directions. The reverse table and the UTF-8 forms are derived from it on first use and then kept
 * for the life of the program. Text in UTF-8 goes through DecodeUtf8ToCp437, which stops at the
 * first character it cannot convert; Utf8ToCp437 keeps the text from its result and
 * FirstCharacterWithoutCp437 the fault. Command-line text takes that way only when the locale's
 * character set is UTF-8, which is asked of the system as late as possible.
 */
#include "common/code_page.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cstdio>
#include <memory>
#include <cstring>
#include <utility>

namespace quillkit {

namespace {

// Indexed by the byte. Every entry is below 0x10000, so it has a slot in the reverse table and
// takes at most three bytes in UTF-8.
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

namespace {

// The code page 437 byte of every character of the Basic Multilingual Plane from 128
// up (0: none), built once: text read in UTF-8 looks up each of its characters.
const std::uint8_t* ReverseGlyphs() {
    static const auto table = [] {
        auto t = std::make_unique<std::uint8_t[]>(0x10000);
        // Bytes 32..126 are left out because the callers deal with ASCII before they look here,
        // and byte 0 because 0 marks a character without a form. If a glyph stood twice, the lower
        // byte would win.
        for (int b = 1; b < 256; ++b)
            if ((b < 32 || b >= 127) && kGlyphs[b] < 0x10000 && t[kGlyphs[b]] == 0)
                t[kGlyphs[b]] = static_cast<std::uint8_t>(b);
        return t;
    }();
    return table.get();
}

}  // namespace

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
    if (ch < 128) return static_cast<std::uint8_t>(ch);
    if (ch >= 0x10000) return std::nullopt;
    std::uint8_t b = ReverseGlyphs()[ch];
    if (b == 0) return std::nullopt;
    return b;
}

std::string EncodeUtf8(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

const Utf8Form* Utf8Forms() {
    static const auto forms = [] {
        std::array<Utf8Form, 256> f{};
        for (int b = 0; b < 256; ++b) {
            // Below 128 the byte itself is used and not its glyph, so that line ends and tabs stay
            // what they are: byte 10 remains 0x0A and does not become U+25D9.
            std::string u = b < 128 ? std::string(1, static_cast<char>(b)) : EncodeUtf8(kGlyphs[b]);
            std::memcpy(f[b].bytes, u.data(), u.size());
            f[b].length = static_cast<std::uint8_t>(u.size());
        }
        return f;
    }();
    return forms.data();
}

// Copies a run of ASCII in one append and puts the stored form between runs: 61 82 62 becomes 61
// C3 A9 62. The text must not be a view of out, since appending can move out's storage.
void AppendCp437AsUtf8(std::string_view text, std::string& out) {
    const Utf8Form* forms = Utf8Forms();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && static_cast<std::uint8_t>(text[run]) < 128) ++run;
        out.append(text.data() + i, run - i);
        if (run == text.size()) break;
        const Utf8Form& form = forms[static_cast<std::uint8_t>(text[run])];
        out.append(form.bytes, form.length);
        i = run + 1;
    }
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    AppendCp437AsUtf8(text, out);
    return out;
}

namespace {

// The character that begins at text[i] and its length in bytes; nothing for bytes that
// are not UTF-8.
std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8At(std::string_view text, std::size_t i) {
    // i must be below text.size(). The first byte gives the length, and its marker bits are masked
    // off: E2 keeps 2 and asks for three bytes.
    auto b = static_cast<std::uint8_t>(text[i]);
    char32_t ch;
    std::size_t len;
    if (b < 0x80) {
        ch = b;
        len = 1;
    } else if ((b & 0xE0) == 0xC0) {
        ch = b & 0x1F;
        len = 2;
    } else if ((b & 0xF0) == 0xE0) {
        ch = b & 0x0F;
        len = 3;
    } else if ((b & 0xF8) == 0xF0) {
        ch = b & 0x07;
        len = 4;
    } else {
        return std::nullopt;
    }
    // Checked before the loop, which would otherwise read past the end when a character is cut
    // short.
    if (i + len > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        auto cont = static_cast<std::uint8_t>(text[i + k]);
        if ((cont & 0xC0) != 0x80) return std::nullopt;
        ch = (ch << 6) | (cont & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8 either.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the length: C0 80 decodes to 0, which is under the 0x80 that two bytes
    // must reach, and is refused.
    if (ch < kLeast[len] || (ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF) return std::nullopt;
    return std::make_pair(ch, len);
}

}  // namespace

std::optional<Utf8Fault> DecodeUtf8ToCp437(std::string_view text, std::string& out) {
    const std::uint8_t* reverse = ReverseGlyphs();
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    // What out already holds stays in front of the new text. The resize can move out's storage, so
    // text must not be a view of it.
    const std::size_t start = out.size();
    // One byte a character at most.
    out.resize(start + n);
    char* p = out.data() + start;
    std::size_t i = 0;
    std::optional<Utf8Fault> fault;
    while (i < n) {
        // Eight bytes at a time: all of them copied, as many kept as are ASCII (the
        // output has room, as it never runs ahead of the input).
        if (i + 8 <= n) {
            std::uint64_t eight;
            std::memcpy(&eight, t + i, 8);
            std::memcpy(p, &eight, 8);
            // A set top bit marks a byte that is not ASCII. With the first such byte third in
            // memory, a little-endian load has its lowest set bit at 23, and 23 / 8 gives the 2
            // ASCII bytes before it. The copied bytes after those are overwritten by later output
            // or cut off by the last resize.
            const std::uint64_t high = eight & 0x8080808080808080ULL;
            if (high == 0) {
                p += 8;
                i += 8;
                continue;
            }
            // The bytes are in memory order from the low end on a little-endian machine.
            const auto ascii = static_cast<std::size_t>(std::endian::native == std::endian::little
                                                            ? std::countr_zero(high) / 8
                                                            : std::countl_zero(high) / 8);
            p += ascii;
            i += ascii;
        }
        const std::uint8_t b = t[i];
        if (b < 0x80) {
            *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        // Two and three bytes cover every character code page 437 has: the short way.
        char32_t ch = 0;
        // len stays 0 for whatever the short way does not accept, overlong forms and surrogates
        // included, so reverse is read only for a valid ch below 0x10000. E2 98 BA gives 0x263A,
        // which is byte 1.
        std::size_t len = 0;
        if ((b & 0xE0) == 0xC0 && i + 1 < n && (t[i + 1] & 0xC0) == 0x80) {
            ch = static_cast<char32_t>((b & 0x1F) << 6 | (t[i + 1] & 0x3F));
            len = ch >= 0x80 ? 2 : 0;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < n && (t[i + 1] & 0xC0) == 0x80 && (t[i + 2] & 0xC0) == 0x80) {
            ch = static_cast<char32_t>((b & 0x0F) << 12 | (t[i + 1] & 0x3F) << 6 | (t[i + 2] & 0x3F));
            len = ch >= 0x800 && (ch < 0xD800 || ch >= 0xE000) ? 3 : 0;
        }
        if (len != 0 && reverse[ch] != 0) {
            *p++ = static_cast<char>(reverse[ch]);
            i += len;
            continue;
        }
        // Not UTF-8, or no code page 437 form: say which, and where (the characters
        // before it are all UTF-8, so each begins with a byte that is no continuation).
        std::size_t column = 1;
        // Counted only once a fault is found, so text that converts pays nothing for it. For C3 A9
        // E2 80 94 the fault is at i = 2, one earlier byte begins a character, and the column is
        // 2.
        for (std::size_t k = 0; k < i; ++k) column += (t[k] & 0xC0) != 0x80;
        auto decoded = DecodeUtf8At(text, i);
        if (!decoded)
            fault = Utf8Fault{column, std::string(text.substr(i, 1)), 0, true};
        else
            fault = Utf8Fault{column, std::string(text.substr(i, decoded->second)), decoded->first, false};
        break;
    }
    // Reached with or without a fault: after one, out keeps the characters converted before it.
    out.resize(static_cast<std::size_t>(p - out.data()));
    return fault;
}

std::string DescribeUtf8Fault(const Utf8Fault& fault) {
    char code[16];
    if (fault.notUtf8) {
        // Cast to an unsigned byte first, or a char from 0x80 up could be sign-extended and print
        // as FFFFFF80. The byte is shown as a number because the raw byte would make the message
        // itself invalid UTF-8.
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(fault.bytes[0])));
        return "character " + std::to_string(fault.column) + ": the byte " + code + " is not UTF-8";
    }
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(fault.character));
    return "character " + std::to_string(fault.column) + ": " + fault.bytes + " (" + code +
           ") has no code page 437 form";
}

// beyondAscii is set to true but never to false here, so the caller must clear it beforehand. It
// can be true even when the result is false, if a good character came before the bad bytes.
bool IsUtf8(std::string_view text, bool& beyondAscii) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 8 <= text.size()) {
            std::uint64_t eight;
            std::memcpy(&eight, text.data() + i, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<std::uint8_t>(text[i]) < 128) {
            ++i;
            continue;
        }
        auto decoded = DecodeUtf8At(text, i);
        if (!decoded) return false;
        beyondAscii = true;
        i += decoded->second;
    }
    return true;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
    std::string out;
    if (DecodeUtf8ToCp437(text, out)) return std::nullopt;
    return out;
}

std::string FirstCharacterWithoutCp437(std::string_view text) {
    std::string out;
    std::optional<Utf8Fault> fault = DecodeUtf8ToCp437(text, out);
    return fault ? fault->bytes : std::string();
}

namespace {
bool gLocaleWanted = false;
}  // namespace

// Only the wish is noted here. Passing false withdraws one not yet acted on but does not undo a
// locale already taken.
void TakeLocaleWhenNeeded(bool wanted) { gLocaleWanted = wanted; }

bool LocaleIsUtf8() {
    if (gLocaleWanted) {
        // Cleared so that one request reads the locale once. Until setlocale is called a C program
        // runs in the "C" locale, whatever the environment says, and nl_langinfo would report that
        // one.
        gLocaleWanted = false;
        std::setlocale(LC_CTYPE, "");
    }
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::optional<std::string> CommandLineToCp437(std::string_view text) {
    // ASCII is tested first so that a plain command line returns before LocaleIsUtf8 has any
    // locale read.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; }) ||
        !LocaleIsUtf8())
        return std::string(text);
    return Utf8ToCp437(text);
}

std::uint8_t UpperCp437(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
    // A case joins two bytes of the page, such as 0x81 (U+00FC) to 0x9A (U+00DC). A letter whose
    // capital the page lacks, such as 0x83 (U+00E2), falls to the default and stays.
    switch (c) {
        case 0x81: return 0x9A;
        case 0x82: return 0x90;
        case 0x84: return 0x8E;
        case 0x86: return 0x8F;
        case 0x87: return 0x80;
        case 0x91: return 0x92;
        case 0x94: return 0x99;
        case 0xA4: return 0xA5;
        default: return c;
    }
}

std::string UpperCp437(std::string text) {
    for (char& c : text) c = static_cast<char>(UpperCp437(static_cast<std::uint8_t>(c)));
    return text;
}

}  // namespace quillkit
