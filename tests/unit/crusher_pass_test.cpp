// The crush pass over bodies written in the text notation: what is dropped, which names
// are replaced and by what, and what must stay exactly as it was.
#include <gtest/gtest.h>

#include "common/macro_word.h"
#include "common/notation.h"
#include "crusher/crush_pass.h"
#include "crusher/keep_file.h"
#include "support/fatal_message.h"
#include "support/notation_words.h"

namespace crusher {
namespace {

using quillkit::testing::FatalMessageOf;
using quillkit::testing::NotationWords;
using quillkit::testing::WordsNotation;

// The substitutions as "COUNT=AA TOTAL=AB | LOOP=AC": variables, then labels, each in
// ascending order of the long name; words other than printable ASCII as {\\class,value}.
std::string NamesOf(const Substitutions& subs) {
    std::string text;
    auto list = [&text](const NameSet& set) {
        set.ForEachRecord([&text](const NameRecord& r) {
            if (!text.empty() && text.back() != ' ') text += ' ';
            for (std::uint16_t w : WordsOfKey(r.key))
                text += (w >= 0x20 && w < 0x7F) ? std::string(1, static_cast<char>(w)) : quillkit::NumericWordText(w);
            text += "=" + r.shortName;
        });
    };
    list(subs.variables);
    if (!subs.labels.IsEmpty()) text += text.empty() ? "| " : " | ";
    list(subs.labels);
    return text;
}

struct PassCase {
    const char* what;
    const char* body;
    const char* crushed;
    const char* names;   // the substitutions, as NamesOf writes them
    CrushOptions options = {};
};

void Check(const PassCase& c, const KeptNames& kept = {}) {
    SCOPED_TRACE(c.what);
    Substitutions subs;
    std::vector<std::uint16_t> out = CrushWords(NotationWords(c.body), c.options, kept, subs);
    EXPECT_EQ(out, NotationWords(c.crushed)) << "crushed to: " << WordsNotation(out);
    EXPECT_EQ(NamesOf(subs), c.names);
}

TEST(CrushPass, DropsLayoutAndCommentsWhole) {
    const PassCase kCases[] = {
        {"only layout", "\t\n\t\t\n", "", ""},
        {"layout between words", "{ASSIGN}1~\n\tHello\n~{Home}\n", "{ASSIGN}1~Hello~{Home}", ""},
        {"a comment with its text and tilde", "a{;}a note~b", "ab", ""},
        // Commented-out code must not run in the crushed macro: keys, commands and
        // parameterised words inside a comment go with it.
        {"code inside a comment", "a{;}old: {Home}{VAR 1}{ASSIGN}x~b", "ab", ""},
        {"a comment without its tilde runs to the end", "a{;}note {Home}{GO}x", "a", ""},
        {"a comment inside a name leaves the name whole", "{ASSIGN}to{;}x~tal~1~{VARIABLE}total~",
         "{ASSIGN}AA~1~{VARIABLE}AA~", "TOTAL=AA"},
        {"a comment command inside a comment", "{;}a{;}b~c", "c", ""},
        {"the zero word and extended characters stay", "{\\\\0,0}{\\\\1,38}{\\\\0,0}", "{\\\\0,0}{\\\\1,38}{\\\\0,0}", ""},
    };
    for (const auto& c : kCases) Check(c);
}

TEST(CrushPass, ReplacesVariableNames) {
    const PassCase kCases[] = {
        {"one name in two letter cases", "{ASSIGN}total~0~\n{ASSIGN}TOTAL~1~", "{ASSIGN}AA~0~{ASSIGN}AA~1~", "TOTAL=AA"},
        {"names in order of first completion", "{ASSIGN}total~{VARIABLE}count~~{VARIABLE}total~",
         "{ASSIGN}AA~{VARIABLE}AB~~{VARIABLE}AA~", "COUNT=AB TOTAL=AA"},
        {"a one-letter name grows to two", "{ASSIGN}x~1~", "{ASSIGN}AA~1~", "X=AA"},
        {"the digit variables stay", "{ASSIGN}5~x~{VARIABLE}0~", "{ASSIGN}5~x~{VARIABLE}0~", ""},
        {"two digits are a name", "{ASSIGN}05~x~", "{ASSIGN}AA~x~", "05=AA"},
        {"seven characters count", "{ASSIGN}counter1~1~{ASSIGN}counter2~2~", "{ASSIGN}AA~1~{ASSIGN}AA~2~", "COUNTER=AA"},
        {"every command that names a variable",
         "{ASSIGN}v~~{CHAR}v~~{FOR}v~~{FOR EACH}v~~{LOOK}v~{TEXT}v~~{IF EXISTS}v~{VARIABLE}v~{MID}v~~{LEN}v~",
         "{ASSIGN}AA~~{CHAR}AA~~{FOR}AA~~{FOR EACH}AA~~{LOOK}AA~{TEXT}AA~~{IF EXISTS}AA~{VARIABLE}AA~{MID}AA~~{LEN}AA~",
         "V=AA"},
        {"only the first argument is a name", "{CHAR}key~Press {VARIABLE}a~~", "{CHAR}AA~Press {VARIABLE}AB~~",
         "A=AB KEY=AA"},
        {"other arguments are plain text", "{SYSTEM}cell~{CHAIN}macro~{PROMPT}hi~{SHELL ASSIGN}3~x~",
         "{SYSTEM}cell~{CHAIN}macro~{PROMPT}hi~{SHELL ASSIGN}3~x~", ""},
        {"an empty name", "{ASSIGN}~1~", "{ASSIGN}~1~", ""},
        {"plain letters above 127 fold", "{ASSIGN}{\\\\0,129}~{ASSIGN}{\\\\0,154}~", "{ASSIGN}AA~{ASSIGN}AA~", "{\\\\0,154}=AA"},
        {"extended characters are part of the name", "{ASSIGN}a{\\\\1,38}~{ASSIGN}A{\\\\1,38}~{ASSIGN}a{\\\\1,39}~",
         "{ASSIGN}AA~{ASSIGN}AA~{ASSIGN}AB~", "A{\\\\1,38}=AA A{\\\\1,39}=AB"},
    };
    for (const auto& c : kCases) Check(c);
}

TEST(CrushPass, ReplacesLabelNamesFromTheSameSequence) {
    const PassCase kCases[] = {
        {"label, go and call", "{LABEL}loop~{GO}loop~{CALL}Loop~", "{LABEL}AA~{GO}AA~{CALL}AA~", "| LOOP=AA"},
        {"a variable and a label of one name", "{ASSIGN}n~1~{LABEL}n~", "{ASSIGN}AA~1~{LABEL}AB~", "N=AA | N=AB"},
        {"fifteen characters count", "{LABEL}averyverylonglabelA~{GO}averyverylonglabelB~", "{LABEL}AA~{GO}AA~",
         "| AVERYVERYLONGLA=AA"},
        {"a case list: the expression and the values stay",
         "{CASE}{VARIABLE}choice~~\n\t1~one~\n\t2~two~\n~after~",
         "{CASE}{VARIABLE}AA~~1~AB~2~AC~~after~", "CHOICE=AA | ONE=AB TWO=AC"},
        {"the doubled tilde is found past layout and a comment", "{CASE}x~1~one~\n\t{;}the end~\n~{LABEL}one~",
         "{CASE}x~1~AA~~{LABEL}AA~", "| ONE=AA"},
        {"a case call list", "{CASE CALL}x~a~sub~b~sub~~", "{CASE CALL}x~a~AA~b~AA~~", "| SUB=AA"},
        {"an indirect label", "{GO}{VARIABLE}target~~", "{GO}{VARIABLE}AA~~", "TARGET=AA"},
    };
    for (const auto& c : kCases) Check(c);
}

TEST(CrushPass, SwitchedOffNamesAreWrittenAsTheyCame) {
    const char* body = "{ASSIGN}Count{Home}er~1~\n{LABEL}loop~\t{GO}loop~";
    CrushOptions noVariables{false, true}, noLabels{true, false}, neither{false, false};
    const PassCase kCases[] = {
        {"everything crushed (a key is written ahead of its name)", body, "{ASSIGN}{Home}AA~1~{LABEL}AB~{GO}AB~",
         "COUNTER=AA | LOOP=AB"},
        {"-NV", body, "{ASSIGN}Count{Home}er~1~{LABEL}AA~{GO}AA~", "| LOOP=AA", noVariables},
        {"-NL", body, "{ASSIGN}{Home}AA~1~{LABEL}loop~{GO}loop~", "COUNTER=AA", noLabels},
        {"-NVL", body, "{ASSIGN}Count{Home}er~1~{LABEL}loop~{GO}loop~", "", neither},
    };
    for (const auto& c : kCases) Check(c);
}

TEST(CrushPass, NamesCutShortKeepTheirCharacters) {
    const PassCase kCases[] = {
        // A command in the middle of a name ends it; what follows belongs to the command.
        {"a command inside a name", "{LABEL}ab{ASSIGN}x~1~", "{LABEL}ab{ASSIGN}AA~1~", "X=AA"},
        {"a command inside a name that is not crushed", "{ASSIGN}ab{GO}x~{LABEL}x~", "{ASSIGN}ab{GO}AA~{LABEL}AA~",
         "| X=AA", {false, true}},
        {"a name open at the end", "{ASSIGN}x~1~{GO}loop", "{ASSIGN}AA~1~{GO}loop", "X=AA"},
        {"a name open before the closing zero word", "{GO}loop{\\\\0,0}", "{GO}loop{\\\\0,0}", ""},
        {"a tilde that ends no name", "{GO}{SHELL VARIABLE}1~", "{GO}{SHELL VARIABLE}1~", ""},
    };
    for (const auto& c : kCases) Check(c);
}

TEST(CrushPass, LongNamesAreWholeWhenWrittenBack) {
    std::string name(300, 'q');
    std::string body = "{ASSIGN}" + name + "~1~{ASSIGN}" + name;
    Check({"-NV keeps 300 characters", body.c_str(), body.c_str(), "", {false, true}});
    std::string open = "{ASSIGN}AA~1~{ASSIGN}" + name;
    Check({"an open name of 300 characters", body.c_str(), open.c_str(), "QQQQQQQ=AA"});
}

TEST(CrushPass, ARunLongerThanAnyNameIsWrittenThroughUnchanged) {
    // The longest name is crushed; one character more and it is no name: what was held
    // and what follows go out as they came, and the tilde ends it as usual.
    const std::string longest(kLongestName, 'q');
    const std::string longer(kLongestName + 1, 'q');
    std::string body = "{ASSIGN}" + longest + "~1~{LABEL}" + longer + "~{ASSIGN}x~2~";
    std::string crushed = "{ASSIGN}AA~1~{LABEL}" + longer + "~{ASSIGN}AB~2~";
    Check({"at and beyond the longest name", body.c_str(), crushed.c_str(), "QQQQQQQ=AA X=AB"});
    // Layout inside the long run is still dropped; a name left open at the end is
    // written whole.
    std::string open = "{ASSIGN}" + longer + "\n" + longer;
    std::string written = "{ASSIGN}" + longer + longer;
    Check({"an open run far beyond it", open.c_str(), written.c_str(), ""});
}

TEST(CrushPass, WordByWordAndInRunsTheSame) {
    // The pass fed one word at a time and fed whole runs must write the same words.
    const char* body = "{;}note~{ASSIGN}ab\tc~{VAR 1}{Home}text {\\1,38}~{CASE}{VARIABLE}k~~1~one~~"
                       "{LABEL}one~{GO}two~{ASSIGN}{VARIABLE}x~1~{\\0,0}tail";
    const std::vector<std::uint16_t> words = quillkit::testing::NotationWords(body);
    const KeptNames none;
    for (CrushOptions options : {CrushOptions{true, true}, CrushOptions{false, true}, CrushOptions{true, false}}) {
        Substitutions one, runs;
        std::vector<std::uint16_t> byWord;
        CrushPass pass(options, none, one);
        for (std::uint16_t w : words) pass.Feed(w, byWord);
        pass.Finish(byWord);
        EXPECT_EQ(CrushWords(words, options, none, runs), byWord) << WordsNotation(byWord);
        EXPECT_EQ(NamesOf(one), NamesOf(runs));
    }
}

TEST(CrushPass, ABodyFedInTwoPiecesIsCrushedAsWhole) {
    // Wherever a chunk of the body ends, in the middle of a name, of its layout or of a
    // comment, the pass writes what it writes for the body in one piece: a name that lies
    // whole in a chunk and one collected across two are one name.
    const char* body = "{ASSIGN}counter1~1~{LABEL}top~Typed text of a line {Home}{ASSIGN}Coun\tter9~2~"
                       "{;}a note~{GO}Top~{CASE}{VARIABLE}COUNTER~~1~top~~{ASSIGN}ab{Home}c~3~{ASSIGN}kept~"
                       "{ASSIGN}a{\\\\1,38}b~{LABEL}a_long_label_name_here~{GO}A_LONG_LABEL_NAME_HERE2~"
                       "{ASSIGN}abc~ and some more typed text at the end {ASSIGN}ABC~{\\\\0,0}";
    const std::vector<std::uint16_t> words = quillkit::testing::NotationWords(body);
    const KeptNames kept = ReadKeepText("VARIABLES\nkept\n", "KEEP.TXT");
    for (CrushOptions options : {CrushOptions{true, true}, CrushOptions{false, true}, CrushOptions{true, false}}) {
        Substitutions whole;
        const std::vector<std::uint16_t> expected = CrushWords(words, options, kept, whole);
        for (std::size_t cut = 0; cut <= words.size(); ++cut) {
            SCOPED_TRACE("cut after word " + std::to_string(cut));
            Substitutions pieces;
            CrushPass pass(options, kept, pieces);
            std::vector<std::uint16_t> out;
            pass.Feed(std::span<const std::uint16_t>(words.data(), cut), out);
            pass.Feed(std::span<const std::uint16_t>(words.data() + cut, words.size() - cut), out);
            pass.Finish(out);
            ASSERT_EQ(out, expected) << WordsNotation(out);
            ASSERT_EQ(NamesOf(pieces), NamesOf(whole));
        }
    }
}

TEST(CrushPass, NamesMetAgainAfterManyOthersKeepTheirShortNames) {
    // Thousands of labels, then jumps to each in the opposite order, then variables of
    // the same names: each label is found again with its own short name, and the
    // variables take new ones from the same sequence.
    constexpr int kNames = 3000;
    std::vector<std::uint16_t> body, expected;
    ShortNameGenerator sequence;
    std::vector<std::string> shortNames;
    for (int i = 0; i < 2 * kNames; ++i) shortNames.push_back(sequence.Next(KeptNames{}));
    auto put = [](std::vector<std::uint16_t>& words, std::uint8_t command, const std::string& name) {
        words.push_back(quillkit::CommandWord(command));
        for (char c : name) words.push_back(static_cast<std::uint8_t>(c));
        words.push_back('~');
    };
    for (int i = 0; i < kNames; ++i) {
        put(body, quillkit::command::kLabel, "n" + std::to_string(i));
        put(expected, quillkit::command::kLabel, shortNames[i]);
    }
    for (int i = kNames - 1; i >= 0; --i) {
        put(body, quillkit::command::kGo, "N" + std::to_string(i));
        put(expected, quillkit::command::kGo, shortNames[i]);
    }
    for (int i = 0; i < kNames; ++i) {
        put(body, quillkit::command::kAssign, "n" + std::to_string(i));
        put(expected, quillkit::command::kAssign, shortNames[kNames + i]);
    }
    Substitutions subs;
    EXPECT_EQ(CrushWords(body, {}, {}, subs), expected);
}

TEST(CrushPass, KeptNamesStayCutToTheirLength) {
    KeptNames kept = ReadKeepText("VARIABLES\ntotalsum1\n5\nLABELS\nloop\n", "KEEP.TXT");
    const PassCase kCases[] = {
        {"kept variable and label", "{ASSIGN}totalsum9~1~{ASSIGN}x~{LABEL}Loop~{LABEL}end~",
         "{ASSIGN}totalsu~1~{ASSIGN}AA~{LABEL}Loop~{LABEL}AB~", "X=AA | END=AB"},
        {"a kept variable name is no kept label", "{LABEL}totalsu~{ASSIGN}loop~",
         "{LABEL}AA~{ASSIGN}AB~", "LOOP=AB | TOTALSU=AA"},
    };
    for (const auto& c : kCases) Check(c, kept);
}

TEST(CrushPass, GeneratedNamesPassOverKeptNames) {
    // The sequence would give AB and AC; both are kept, one as a variable, one as a label.
    KeptNames kept = ReadKeepText("VARIABLES\nab\nLABELS\nAc\n", "KEEP.TXT");
    Check({"kept two-letter names", "{ASSIGN}one~{ASSIGN}two~{LABEL}three~{ASSIGN}ab~{GO}ac~",
           "{ASSIGN}AA~{ASSIGN}AD~{LABEL}AE~{ASSIGN}ab~{GO}ac~", "ONE=AA TWO=AD | THREE=AE"},
          kept);
}

TEST(ShortNameGenerator, GoesOnWithThreeLettersAndEndsAfterZzz) {
    KeptNames none;
    ShortNameGenerator generator;
    std::vector<std::string> names;
    for (int i = 0; i < 26 * 26 + 26 * 26 * 26; ++i) names.push_back(generator.Next(none));
    EXPECT_EQ(names[0], "AA");
    EXPECT_EQ(names[25], "AZ");
    EXPECT_EQ(names[26], "BA");
    EXPECT_EQ(names[675], "ZZ");
    EXPECT_EQ(names[676], "AAA");
    EXPECT_EQ(names[677], "AAB");
    EXPECT_EQ(names.back(), "ZZZ");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(FatalMessageOf([&] { generator.Next(none); }), kNamesUsedUpMessage);
}

TEST(CrushPass, RefusesWhenTheShortNamesAreUsedUp) {
    // 26 * 26 + 26 * 26 * 26 names fit; one more does not.
    std::vector<std::uint16_t> body;
    for (int i = 0; i <= 26 * 26 + 26 * 26 * 26; ++i) {
        body.push_back(0xFC16);   // {LABEL}
        for (char c : std::to_string(i)) body.push_back(static_cast<std::uint8_t>(c));
        body.push_back('~');
    }
    Substitutions subs;
    EXPECT_EQ(FatalMessageOf([&] { CrushWords(body, {}, {}, subs); }), kNamesUsedUpMessage);
    body.resize(body.size() - 6);   // the last label, {LABEL}18252~
    Substitutions fewer;
    EXPECT_NO_THROW(CrushWords(body, {}, {}, fewer));
}

}  // namespace
}  // namespace crusher
