#include "support/fatal_message.h"
#include "common/notation.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/macro_word.h"
#include "common/tool_frame.h"
#include "support/memory_names.h"

namespace quillkit::testing {
namespace {

using namespace std::string_literals;
using Words = std::vector<std::uint16_t>;

// A few names as WordPerfect 5.1 stores them: class names keep their separator, some
// key names hold a blank, 0x8062 is a single blank.
MemoryNames Wp51Names(std::uint8_t productType = 1) {
    return MemoryNames(
        {
            {0xFF00, "VAR "}, {0xFE00, "ALT "}, {0xFD00, "KEY MACRO "}, {0xFB00, "Ctl-"}, {0xF900, "Unknown"},
            {0xFC01, "ASSIGN"}, {0xFC0B, ";"}, {0x8008, "Home"}, {0x8009, "Tab"}, {0x8010, "^P"},
            {0x8042, "Alt F11"}, {0x8061, "-"}, {0x8062, " "}, {0x8101, "Extra One"}, {0x8201, "Third"},
        },
        productType);
}

// ---- Decoding ----

struct DecodeCase {
    std::uint16_t word;
    std::string text;           // the default settings
    std::string lowAsciiText;   // with the low-ASCII switch on
};

TEST(DecodeWord, EveryKindOfWord) {
    const DecodeCase cases[] = {
        {0x0000, "", ""},
        {0x0009, "    ", "    "},
        {0x000A, "\r\n", "\r\n"},
        {0x000D, "\r\n", "\r\n"},
        {0x0020, "\xFA", "\xFA"},
        {0x0041, "A", "A"},
        {0x0001, "\x01", "\x01"},            // plain control codes stay raw bytes
        {0x007E, "~", "~"},
        {0x007F, "\x7F", "\x7F"},
        {0x00FF, "\xFF", "\xFF"},
        {0x0080, "\xA8", "\xA8"},
        {0x00FE, "\xA8", "\xA8"},
        {0x8008, "{Home}", "{Home}"},
        {0x8062, "{ }", "{ }"},
        {0xFC0B, "{;}", "{;}"},
        {0x8101, "{Extra One}", "{Extra One}"},
        {0x8201, "{Third}", "{Third}"},
        {0x8100, "{Unknown}", "{Unknown}"},  // value 0 of the lists 0x81 and 0x82 has no name
        {0x8063, "{Unknown}", "{Unknown}"},
        {0xFC7F, "{Unknown}", "{Unknown}"},
        {0xFF05, "{VAR 5}", "{VAR 5}"},
        {0xFF00, "{VAR 0}", "{VAR 0}"},
        {0xFDFF, "{KEY MACRO 255}", "{KEY MACRO 255}"},
        {0xFE41, "{ALT A}", "{ALT A}"},
        {0xFB61, "{Ctl-a}", "{Ctl-a}"},      // the value byte as it is
        {0xFA41, "{Unknown}", "{Unknown}"},  // a class the table does not name
        {0xF941, "{Unknown}", "{Unknown}"},  // a class still named "Unknown"
        {0x0126, "\x80", "\x80"},
        {0x0507, "\x01", "{\\1}"},           // the smiley: PC code 1
        {0x0401, "\x09", "{\\9}"},
        {0x0513, "\x0A", "{\\10}"},
        {0x0205, "{\\\\2,5}", "{\\\\2,5}"},  // a set the map does not know
        {0x0408, "{\\\\4,8}", "{\\\\4,8}"},  // 168's own entry comes back as 168: numeric form
        {0x01FF, "{\\\\1,255}", "{\\\\1,255}"},
        {0x9001, "{\\\\144,1}", "{\\\\144,1}"},
        {0x0620, "\xFA", "\xFA"},            // (6,32) is the middle dot
    };
    MemoryNames names = Wp51Names();
    // The space character changes the typed space alone; 0x0620, the dot itself, stays.
    for (std::uint8_t spaceChar : {std::uint8_t{0xFA}, std::uint8_t{' '}, std::uint8_t{'#'}, std::uint8_t{0}}) {
        for (bool lowAscii : {false, true}) {
            NotationSettings settings;
            settings.spaceChar = spaceChar;
            settings.lowAscii = lowAscii;
            for (const DecodeCase& c : cases) {
                std::string expected = lowAscii ? c.lowAsciiText : c.text;
                if (c.word == 0x0020) expected = std::string(1, static_cast<char>(spaceChar));
                EXPECT_EQ(DecodeWord(c.word, settings, names), expected)
                    << std::hex << c.word << " space " << int{spaceChar} << " lowAscii " << lowAscii;
            }
        }
    }
}

// Each decoding option changes its own words and no others: a listing writes no text
// for a line end, names value 0 of the lists 0x81 and 0x82, and upper-cases the
// parameterised elements, cut to the capacity given.
TEST(DecodeWord, OptionsChangeOnlyTheirOwnWords) {
    MemoryNames names = Wp51Names();
    names.Add(0x8100, "First Extra");
    const NotationSettings settings;
    struct OptionCase {
        DecodeOptions options;
        std::uint16_t word;
        std::string text;
    };
    DecodeOptions noLineEnd;
    noLineEnd.lineEndText = false;
    DecodeOptions valueZero;
    valueZero.nameFirstKeyOfLists81And82 = true;
    DecodeOptions upper;
    upper.upperCaseParams = true;
    upper.paramNameCapacity = 6;
    const OptionCase cases[] = {
        {noLineEnd, 0x000A, ""},
        {noLineEnd, 0x000D, ""},
        {noLineEnd, 0x0009, "    "},
        {valueZero, 0x8100, "{First Extra}"},
        {valueZero, 0x8200, "{Unknown}"},      // a value 0 that the table leaves without a name
        {valueZero, 0x8101, "{Extra One}"},
        {upper, 0xFB61, "{CTL-A}"},
        {upper, 0xFE82, "{ALT \x90}"},           // code page 437 letters are upper-cased too
        {upper, 0xFDFF, "{KEY MA}"},
        {upper, 0xFA41, "{Unknown}"},
        {upper, 0x8008, "{Home}"},             // keys keep the table's spelling
        {upper, 0x8100, "{Unknown}"},
    };
    for (const OptionCase& c : cases) {
        EXPECT_EQ(DecodeWord(c.word, settings, names, c.options), c.text) << std::hex << c.word;
        EXPECT_EQ(DecodeWord(c.word, settings, names, DecodeOptions{}), DecodeWord(c.word, settings, names));
    }
    EXPECT_EQ(BraceName(0xFF05, names), "VAR 5");
    EXPECT_EQ(BraceName(0xFA41, names), std::nullopt);
    EXPECT_EQ(BraceName(0x0041, names), std::nullopt);
}

// ---- Brace tokens ----

struct BraceCase {
    std::string text;
    std::size_t open;
    std::optional<std::size_t> close;
};

TEST(BraceTokenEnd, NameOfAtMostSixteenWithoutInnerBrace) {
    const BraceCase cases[] = {
        {"{Home}", 0, 5},
        {"{}", 0, 1},
        {"x{Home}y", 1, 6},
        {"{" + std::string(16, 'a') + "}", 0, 17},
        {"{" + std::string(17, 'a') + "}", 0, std::nullopt},
        {"{abc", 0, std::nullopt},
        {"{a{b}", 0, std::nullopt},
        {"{a{b}", 2, 4},
        {"x{a}", 0, std::nullopt},   // no "{" at that position
        {"{", 0, std::nullopt},
    };
    for (const BraceCase& c : cases) EXPECT_EQ(BraceTokenEnd(c.text, c.open), c.close) << c.text;
}

// ---- Encoding ----

// Encodes a piece of text with the brace-token rule, collecting the warnings.
struct EncodeRun {
    Words words;
    std::string warnings;
};

EncodeRun Encode(const std::string& text, const NameLookup& names, NotationSettings settings = {}) {
    NotationEncoder encoder(names, settings);
    std::ostringstream warnings;
    encoder.SetWarningStream(&warnings);
    EncodeRun run;
    encoder.EncodeTokens(text, run.words);
    run.warnings = warnings.str();
    return run;
}

struct EncodeCase {
    std::string text;
    Words words;
    std::string warnings = "";
};

void ExpectEncodings(const std::vector<EncodeCase>& cases, const NameLookup& names, NotationSettings settings = {}) {
    for (const EncodeCase& c : cases) {
        EncodeRun run = Encode(c.text, names, settings);
        EXPECT_EQ(run.words, c.words) << c.text;
        EXPECT_EQ(run.warnings, c.warnings) << c.text;
    }
}

TEST(NotationEncoder, TextWithTheDefaultSpaceCharacter) {
    ExpectEncodings(
        {
            {"{Home}  x\r\n", {0x8008, 0x0009, 'x', 0x000A}},   // two spaces: one tab word
            {"a     b", {'a', 9, 9, 'b'}},                       // five spaces: two tabs
            {"a    b", {'a', 9, 'b'}},
            {"a\xFA\xFA" "b", {'a', 0x20, 0x20, 'b'}},
            {"\xFA  \t", {0x20, 9, 9}},
            {"\x82\x01\x7F~", {0x0129, 0x0507, 0x007F, '~'}},     // 130 is (1,41), 1 the smiley
            {"\r\r\n\n", {0x0509, 0x000A, 0x0513}},               // a lone CR or LF is a character
            {"\0x"s, {0x0401, 'x'}},
            {"\xFF", {0x00FF}},                                     // (0,255)
            {"{\\9}", {0x0401}},                                    // not the tab word
            {"{\\0}", {0x0401}},
            {"{\\65}{\\065  }", {'A', 'A'}},
            {"{\\32}", {0x0009}},                                   // a space in text: layout
            {"{\\250}", {0x0020}},
            {"{\\13}{\\10}", {0x0509, 0x0513}},
            {"{\\\\1,38}", {0x0126}},
            {"{\\\\1 ,38 }", {0x0126}},
            {"{\\\\0,9}{\\\\252,1}{\\\\254,254}", {0x0009, 0xFC01, 0xFEFE}},
        },
        Wp51Names());
}

TEST(NotationEncoder, TextWithOtherSpaceCharacters) {
    NotationSettings ordinary;
    ordinary.spaceChar = ' ';
    ExpectEncodings(
        {
            {"{Home}  x\r\n", {0x8008, 0x20, 0x20, 'x', 0x000A}},
            {"\xFA", {0x0620}},   // the dot is then a character like any other
            {"{\\32}", {0x0020}},
        },
        Wp51Names(), ordinary);
    NotationSettings hash;
    hash.spaceChar = '#';
    ExpectEncodings({{"a#  b", {'a', 0x20, 9, 'b'}}, {"\xFA", {0x0620}}}, Wp51Names(), hash);
}

TEST(NotationEncoder, BraceTokenLimitsAndUnrecognisedNames) {
    const std::string seventeen = "{12345678901234567}";
    Words seventeenWords(seventeen.begin(), seventeen.end());
    Words seventeenThenHome = seventeenWords;
    seventeenThenHome.push_back(0x8008);
    seventeenWords.push_back('x');
    ExpectEncodings(
        {
            {seventeen + "x", seventeenWords},
            {"{a{Home}", {'{', 'a', 0x8008}},
            {seventeen + "{Home}", seventeenThenHome},
            {"{}", {'{', '}'}, "Warning: {} not recognized. Treating as text\n"},
            {"{Homer}", {'{', 'H', 'o', 'm', 'e', 'r', '}'}, "Warning: {Homer} not recognized. Treating as text\n"},
            {"{\\\\1,256}", {'{', '\\', '\\', '1', ',', '2', '5', '6', '}'},
             "Warning: {\\\\1,256} not recognized. Treating as text\n"},
            // 255 is no number of a numeric form: the token falls to the name lookup.
            {"{\\\\1,255}", {'{', '\\', '\\', '1', ',', '2', '5', '5', '}'},
             "Warning: {\\\\1,255} not recognized. Treating as text\n"},
            {"{\\\\255,1}", {'{', '\\', '\\', '2', '5', '5', ',', '1', '}'},
             "Warning: {\\\\255,1} not recognized. Treating as text\n"},
            {"{\\\\,5}", {'{', '\\', '\\', ',', '5', '}'}, "Warning: {\\\\,5} not recognized. Treating as text\n"},
            {"{\\256}", {'{', '\\', '2', '5', '6', '}'}, "Warning: {\\256} not recognized. Treating as text\n"},
            {"{VAR 1234}", {'{', 'V', 'A', 'R', 9, '1', '2', '3', '4', '}'},
             "Warning: {VAR 1234} not recognized. Treating as text\n"},
        },
        Wp51Names());
}

TEST(NotationEncoder, NamesAndSuffixes) {
    ExpectEncodings(
        {
            {"{home}{HOME}{ }{-}", {0x8008, 0x8008, 0x8062, 0x8061}},
            {"{Alt F11}{alt f11}", {0x8042, 0x8042}},   // a whole name before any suffix
            {"{VAR 5}{var 255}{VAR 007}", {0xFF05, 0xFFFF, 0xFF07}},
            {"{KEY MACRO 12}", {0xFD0C}},
            {"{ALT A}{alt a}{ALT \x84}", {0xFE41, 0xFE41, 0xFE8E}},   // upper-cased, code page letters too
            {"{Ctl-x}{ALT 1}", {0xFB58, 0xFE31}},
            {"{VAR }{ALT }", {0xFF00, 0xFE00}},          // the class names themselves
        },
        Wp51Names());
}

struct FatalCase {
    std::string text;
    std::string message;
};

TEST(NotationEncoder, SuffixErrorsEndTheRun) {
    const FatalCase cases[] = {
        {"{VAR x}", "Error involving Var, Alt, or Key Macro number"},
        {"{VAR 1x}", "Error involving Var, Alt, or Key Macro number"},
        {"{KEY MACRO +1}", "Error involving Var, Alt, or Key Macro number"},
        {"{ALT AB}", "Too many characters after Alt, Ctrl, or the like"},
        {"{Alt F1}", "Too many characters after Alt, Ctrl, or the like"},
        // Above 255 the number would run into the class byte: VAR 256 would be 0x0000.
        {"{VAR 256}", "Var, Alt, or Key Macro number above 255: {VAR 256}"},
        {"{KEY MACRO 999}", "Var, Alt, or Key Macro number above 255: {KEY MACRO 999}"},
    };
    MemoryNames names = Wp51Names();
    for (const FatalCase& c : cases) EXPECT_EQ(FatalMessageOf([&] { Encode(c.text, names); }), c.message) << c.text;
}

TEST(NotationEncoder, ProductTypeTwoChoosesVarOrAltBySuffix) {
    // Type 2 tables name both classes alike; the suffix decides.
    MemoryNames typeTwo({{0xFF00, "Var "}, {0xFE00, "Alt "}}, 2);
    ExpectEncodings(
        {
            {"{Var 5}{Var A}{Var a}{Alt 7}", {0xFF05, 0xFE41, 0xFE41, 0xFF07}},
            {"{Var 12}", {'{', 'V', 'a', 'r', 9, '1', '2', '}'}, "Warning: {Var 12} not recognized. Treating as text\n"},
        },
        typeTwo);
    EXPECT_EQ(FatalMessageOf([&] { Encode("{Var @}", typeTwo); }), "Error involving Var, Alt, or Key Macro number");
    // The same names in a type 1 table keep their own classes.
    MemoryNames typeOne({{0xFF00, "Var "}, {0xFE00, "Alt "}}, 1);
    ExpectEncodings({{"{Var 12}{Alt 7}", {0xFF0C, 0xFE37}}}, typeOne);
    EXPECT_EQ(FatalMessageOf([&] { Encode("{Var A}", typeOne); }), "Error involving Var, Alt, or Key Macro number");
}

TEST(NotationEncoder, CodeInsideCommentIsWarnedButWritten) {
    ExpectEncodings(
        {
            {"{;}note{Home}~{Home}", {0xFC0B, 'n', 'o', 't', 'e', 0x8008, '~', 0x8008},
             "Code found in comment.  Missing ~?  Code is {Home}\n"},
            {"{;}{;}~", {0xFC0B, 0xFC0B, '~'}, "Code found in comment.  Missing ~?  Code is {;}\n"},
            // A numeric form is written without the comment check.
            {"{;}{\\\\128,8}~", {0xFC0B, 0x8008, '~'}},
        },
        Wp51Names());
}

TEST(NotationEncoder, BlockCommentsDropTextButNotBraceTokens) {
    ExpectEncodings(
        {
            {"{(*}dropped{Home}{*)}kept", {0x8008, 'k', 'e', 'p', 't'}},
            {"{/*}x{\\65}{*/}y", {'y'}},
            {"{(*}{/*}a{*)}b{*/}c", {'c'}},
            {"{*)}{*/}a", {'a'}},   // clearing what is not set changes nothing
            {"{/*}{Nope}{*/}", {}, "Warning: {Nope} not recognized. Treating as text\n"},
            {"{/*}{\\9}{*/}", {0x0401}},
        },
        Wp51Names());
}

TEST(NotationEncoder, TabAfterKey8010BecomesTheNulCharacter) {
    NotationSettings ordinary;
    ordinary.spaceChar = ' ';
    ExpectEncodings(
        {
            {"{^P}\tx", {0x8010, 0x0401, 'x'}},
            {"{^P}\t\t\t", {0x8010, 0x0401, 0x0401, 9}},   // only the first two characters
            {"{^P}ab\t", {0x8010, 'a', 'b', 9}},
            {"{^P}x{Home}\t", {0x8010, 'x', 0x8008, 9}},    // cleared by the first text token
            {"{\\\\128,16}\t", {0x8010, 9}},               // the numeric form sets nothing
        },
        Wp51Names(), ordinary);
    // With the default space character, leading spaces become the tab first.
    ExpectEncodings({{"{^P}  x", {0x8010, 0x0401, 'x'}}}, Wp51Names());
}

TEST(NotationEncoder, CopiesAreIndependentAndWarningsCanBeSilenced) {
    MemoryNames names = Wp51Names();
    NotationEncoder encoder(names);
    Words words;
    encoder.EncodeBrace(";", words);
    EXPECT_TRUE(encoder.State().inComment);

    StreamCapture capture;
    NotationEncoder trial = encoder;
    trial.SetWarningsEnabled(false);
    Words trialWords;
    trial.EncodeBrace("Home", trialWords);
    trial.EncodeBrace("Nope", trialWords);
    trial.EncodeText("~", trialWords);
    trial.EncodeBrace("(*", trialWords);
    EXPECT_EQ(trialWords, (Words{0x8008, '{', 'N', 'o', 'p', 'e', '}', '~'}));
    EXPECT_EQ(capture.StdOut(), "");
    EXPECT_TRUE(encoder.State().inComment);
    EXPECT_FALSE(encoder.InBlockComment());
    EXPECT_TRUE(trial.InBlockComment());

    // The original still warns, on standard output by default.
    encoder.EncodeBrace("Home", words);
    EXPECT_EQ(capture.StdOut(), "Code found in comment.  Missing ~?  Code is {Home}\n");
    EXPECT_EQ(words, (Words{0xFC0B, 0x8008}));
}

// The names met are remembered by the encoder and its copies together, in a store that
// grows as more names come: names met before and after it grew, and names that are no
// names, give their words again, on the encoder and on a copy made before.
TEST(NotationEncoder, ManyNamesMetAgainGiveTheSameWords) {
    MemoryNames names = Wp51Names();
    for (std::uint16_t i = 0; i < 300; ++i) names.Add(static_cast<std::uint16_t>(0xFC20 + i), "N" + std::to_string(i));
    NotationEncoder encoder(names);
    encoder.SetWarningsEnabled(false);
    const NotationEncoder copy = encoder;
    std::string text;
    Words expected;
    for (int i = 0; i < 300; ++i) {
        text += "{n" + std::to_string(i) + "}{X" + std::to_string(i) + "}";
        expected.push_back(static_cast<std::uint16_t>(0xFC20 + i));
        expected.push_back('{');
        expected.push_back('X');
        for (char c : std::to_string(i)) expected.push_back(static_cast<std::uint8_t>(c));
        expected.push_back('}');
    }
    for (int pass = 0; pass < 2; ++pass) {
        Words words;
        encoder.EncodeTokens(text, words);
        EXPECT_EQ(words, expected) << pass;
    }
    NotationEncoder later = copy;
    Words words;
    later.EncodeTokens(text, words);
    EXPECT_EQ(words, expected);
}

// Every WordPerfect character decodes to a text that encodes back to it, but for the few
// whose PC character means something else in text: the tab (4,1) without the low-ASCII
// switch, 127 (5,12), which text gives as a plain character, and the space character.
// A writer that wants lossless text writes these in the numeric form.
TEST(NotationRoundTrip, ExtendedCharactersComeBackButForKnownCases) {
    MemoryNames names = Wp51Names();
    for (bool lowAscii : {false, true}) {
        NotationSettings settings;
        settings.lowAscii = lowAscii;
        std::set<std::uint16_t> differing;
        for (unsigned word = 0x0100; word < 0xF800; ++word) {
            if (MacroWord(static_cast<std::uint16_t>(word)).Kind() != WordKind::ExtendedChar) continue;
            std::string text = DecodeWord(static_cast<std::uint16_t>(word), settings, names);
            EncodeRun run = Encode(text, names, settings);
            if (!HasNumericForm(static_cast<std::uint16_t>(word))) {
                // Number 255 of a set has no numeric form: its text reads back as text.
                EXPECT_NE(run.words, Words{static_cast<std::uint16_t>(word)}) << std::hex << word;
                EXPECT_NE(run.warnings, "") << std::hex << word;
                continue;
            }
            if (run.words != Words{static_cast<std::uint16_t>(word)}) differing.insert(static_cast<std::uint16_t>(word));
            EXPECT_EQ(run.warnings, "") << std::hex << word;
        }
        std::set<std::uint16_t> expected = {0x050C, 0x0620};
        if (!lowAscii) expected.insert(0x0401);
        EXPECT_EQ(differing, expected) << "lowAscii " << lowAscii;
    }
}

TEST(NotationRoundTrip, NumericFormGivesEveryWordInEveryState) {
    MemoryNames names = Wp51Names();
    EXPECT_EQ(NumericWordText(0xFC0B), "{\\\\252,11}");
    EXPECT_FALSE(HasNumericForm(0x01FF));
    EXPECT_FALSE(HasNumericForm(0xFF01));
    EXPECT_TRUE(HasNumericForm(0xFEFE));
    EncoderState inComment;
    inComment.inComment = true;
    EncoderState blockComment;
    blockComment.blockCommentA = true;
    EncoderState afterTabKey;
    afterTabKey.tabFix = true;
    for (const EncoderState& state : {EncoderState{}, inComment, blockComment, afterTabKey}) {
        NotationEncoder encoder(names);
        std::ostringstream warnings;
        encoder.SetWarningStream(&warnings);
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            if (!HasNumericForm(static_cast<std::uint16_t>(word))) continue;
            encoder.SetState(state);
            Words words;
            encoder.EncodeTokens(NumericWordText(static_cast<std::uint16_t>(word)), words);
            ASSERT_EQ(words, Words{static_cast<std::uint16_t>(word)}) << std::hex << word;
            ASSERT_EQ(encoder.State(), state);
        }
        EXPECT_EQ(warnings.str(), "");
    }
}

}  // namespace
}  // namespace quillkit::testing
