// The crusher's keep file, its switches and its listing of substitutions.
#include <gtest/gtest.h>

#include "common/char_map.h"
#include "crusher/keep_file.h"
#include "crusher/sporrald.h"
#include "support/fatal_message.h"
#include "support/notation_words.h"

namespace crusher {
namespace {

using quillkit::testing::FatalMessageOf;

// A set's names in ascending order, each character as its word's value.
std::vector<std::string> Names(const NameSet& set) {
    std::vector<std::string> names;
    // The names come out in the set's own order, not the order of the text, which is why the cases
    // list COUNT before TOTAL for a file that gives total first.
    set.ForEachRecord([&names](const NameRecord& r) {
        std::string name;
        // Only the low byte of each word survives, so 0x0147 would show as 'G'. The names compared
        // this way are plain ASCII; a name with an extended character is compared as words,
        // through KeepNameWords.
        for (std::uint16_t w : WordsOfKey(r.key)) name += static_cast<char>(w & 0xFF);
        names.push_back(name);
    });
    return names;
}

struct KeepCase {
    const char* what;
    const char* text;
    // Set by the heading, not by the names under it: a lone LABELS heading gives hasLabels with an
    // empty set.
    bool hasVariables, hasLabels;
    // Expected as stored: upper-cased, cut to length, ascending, and a repeated name once.
    std::vector<std::string> variables, labels;
};

TEST(KeepFile, SectionsAndNames) {
    const KeepCase kCases[] = {
        {"variables only", "VARIABLES\ntotal\ncount\n", true, false, {"COUNT", "TOTAL"}, {}},
        {"labels only", "LABELS\nloop\nend\n", false, true, {}, {"END", "LOOP"}},
        {"both", "VARIABLES\r\ntotal\r\nLABELS\r\nloop\r\n", true, true, {"TOTAL"}, {"LOOP"}},
        {"headings in lower case with blanks", "  variables \t\nx\n\tLabels  \ny", true, true, {"X"}, {"Y"}},
        {"names without their blanks", "VARIABLES\n   total  \n", true, false, {"TOTAL"}, {}},
        {"names cut to 7 and 15", "VARIABLES\ncounter1\nLABELS\naverylonglabelname\n", true, true, {"COUNTER"},
         {"AVERYLONGLABELN"}},
        // Blanks before a name do not push its characters past what counts.
        {"a deeply indented name", "LABELS\n                    averylonglabelname\n", false, true, {},
         {"AVERYLONGLABELN"}},
        // Of a line only 20 characters count, from its first that is not a blank.
        {"a heading with text past its 20 characters", "LABELS              junk\nloop\n", false, true, {},
         {"LOOP"}},
        {"indented names with text past their 20 characters",
         "  VARIABLES           junk\n    total               x\n\t LABELS              junk\n"
         "        loop                junk\n      aname_of_twenty_chars_and_more\n",
         true, true, {"TOTAL"}, {"ANAME_OF_TWENTY", "LOOP"}},
        {"VARIABLES after LABELS is a label", "LABELS\na\nvariables\n", false, true, {}, {"A", "VARIABLES"}},
        {"a blank line is an empty name", "VARIABLES\n\nx\n", true, false, {"", "X"}, {}},
        {"a heading alone", "LABELS\n", false, true, {}, {}},
        {"an empty file", "", false, false, {}, {}},
        {"a name given twice", "VARIABLES\nTotal\ntotal\n", true, false, {"TOTAL"}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        KeptNames kept = ReadKeepText(c.text, "KEEP.TXT");
        EXPECT_EQ(kept.hasVariables, c.hasVariables);
        EXPECT_EQ(kept.hasLabels, c.hasLabels);
        EXPECT_EQ(Names(kept.variables), c.variables);
        EXPECT_EQ(Names(kept.labels), c.labels);
    }
}

TEST(KeepFile, WrongFirstLine) {
    // The blank first line is not skipped, though after a heading it would count as an empty name.
    // In the last two texts LABELS and 13 blanks take 19 characters, so the j of junk is the 20th
    // and still counts; with 14 blanks, as in the accepted headings above, it would fall outside.
    // Leading blanks do not shift this count.
    for (const char* text : {"VARIABLE\nx\n", "\nVARIABLES\n", "x\n", "VARIABLES x\n",
                             "LABELS             junk\n", "   LABELS             junk\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FatalMessageOf([&] { ReadKeepText(text, "my.keep"); }), "First line of my.keep is wrong");
    }
}

TEST(KeepFile, AnyNumberOfNamesIsKept) {
    std::string text = "VARIABLES\n";
    for (int i = 0; i < 400; ++i) text += "v" + std::to_string(i) + "\n";
    KeptNames kept = ReadKeepText(text, "KEEP.TXT");
    // The names differ within their first 7 characters (v0 to v399), so cutting merges none and
    // the set must hold all 400.
    EXPECT_EQ(Names(kept.variables).size(), 400u);
    // The text has v399 in lower case, but the key is built from upper-case words, as the set
    // stores them.
    EXPECT_TRUE(kept.KeepsVariable(KeyOfWords(PlainWords("V399"))));
}

TEST(KeepFile, CharactersAbove127AreTheWordsAMacroHolds) {
    // u with diaeresis (129) is held in a macro as WordPerfect character 1,71.
    EXPECT_EQ(KeepNameWords("m\x81ller"), (std::vector<std::uint16_t>{'M', 0x0147, 'L', 'L', 'E', 'R'}));
    // A tilde ends a name in a macro, but here it is a character like any other.
    EXPECT_EQ(KeepNameWords("a~1"), (std::vector<std::uint16_t>{'A', '~', '1'}));
}

struct SwitchCase {
    const char* text;
    // Compared only when message is null; for a refused switch the values are filler.
    bool crushVariables, crushLabels;
    const char* message;   // nullptr: accepted
};

TEST(CrusherSwitches, EffectsAndErrors) {
    // The messages quote differently: a wrong first letter is shown with the dash alone, as typed
    // (-xyz gives -x), while a wrong letter after N brings the whole switch (-NVXY).
    const SwitchCase kCases[] = {
        {"-N", true, true, nullptr},
        {"-NV", false, true, nullptr},
        {"-nl", true, false, nullptr},
        {"-NVL", false, false, nullptr},
        {"-nlv", false, false, nullptr},
        {"-NQX", false, false, nullptr},   // four characters: both off, whatever the last two
        {"-NVLV", false, false, nullptr},
        {"-NLLL", true, false, nullptr},
        {"-", true, true, "Command line error - without N"},
        {"-X", true, true, "Command line error -X"},
        {"-xyz", true, true, "Command line error -x"},
        {"-NQ", true, true, "Command line error -NQ"},
        {"-NVXY", true, true, "Command line error -NVXY"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, since a switch turns crushing off and would otherwise carry over
        // into the next one.
        CrushOptions options;
        std::string message = FatalMessageOf([&] { ApplySwitch(c.text, options); });
        if (c.message) {
            EXPECT_EQ(message, c.message);
        } else {
            // FatalMessageOf returns this text when nothing fatal happened, so it stands for an
            // accepted switch.
            EXPECT_EQ(message, "(no fatal error)");
            EXPECT_EQ(options.crushVariables, c.crushVariables);
            EXPECT_EQ(options.crushLabels, c.crushLabels);
        }
    }
}

TEST(SubstitutionListing, ShowsEachNameAsCodePage437Text) {
    Substitutions subs;
    // CAFE with the WordPerfect e acute (1,41), a label of 15 characters, and a plain
    // character 129 (which upper-cases to 154 and, being no WordPerfect character,
    // shows as the inverted question mark).
    CrushWords(quillkit::testing::NotationWords("{ASSIGN}caf{\\\\1,41}~{LABEL}averyverylonglabel~{ASSIGN}{\\\\0,129}~"),
               {}, {}, subs);
    // Long names are right-aligned in 15 columns, then come 8 blanks and the short name: CAF and
    // its accented e take 4, so 11 blanks lead. Variables are listed before labels, so AC stands
    // above AB although the label was met second and took AB from the shared sequence.
    EXPECT_EQ(SubstitutionListing(subs),
              "\n\nSubstitutions\n"
              "\nVariables\n\n"
              "           CAF\x82        AA\n"
              "              \xA8        AC\n"
              "\nLabels\n\n"
              "AVERYVERYLONGLA        AB\n");
    // With nothing replaced, even the headings are left out.
    EXPECT_EQ(SubstitutionListing(Substitutions()), "");
}

}  // namespace
}  // namespace crusher
