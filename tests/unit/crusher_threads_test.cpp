// A big body crushed on threads, cut into pieces crushed apart, must give byte for byte
// the words and the listing of one pass: pieces cut inside a comment, a name, a case
// list or a name too long to be one are crushed again in order, short names go out in
// the order the whole body first meets the names, and a run that uses up the short
// names ends as one thread ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/macro_word.h"
#include "common/tool_frame.h"
#include "crusher/crush_pass.h"
#include "crusher/crush_threads.h"
#include "crusher/keep_file.h"
#include "crusher/sporrald.h"
#include "support/fatal_message.h"
#include "support/macro_builder.h"
#include "support/notation_words.h"
#include "support/test_files.h"

namespace crusher {
namespace {

using quillkit::testing::FatalMessageOf;
using quillkit::testing::NotationWords;
using quillkit::testing::WordsNotation;
using Words = std::vector<std::uint16_t>;

// The settings of the threads for one test, restored after it.
class ThreadSettings {
public:
    explicit ThreadSettings(const CrushThreads& settings) : saved_(CrushThreadSettings()) {
        CrushThreadSettings() = settings;
    }
    ~ThreadSettings() { CrushThreadSettings() = saved_; }

private:
    CrushThreads saved_;
};

struct Crushed {
    Words words;
    std::string listing;
    CrushThreadCounts counts;
};

Crushed OnePass(const Words& body, const CrushOptions& options, const KeptNames& kept) {
    Substitutions subs;
    Crushed result;
    result.words = CrushWords(body, options, kept, subs);
    result.listing = SubstitutionListing(subs);
    return result;
}

Crushed OnThreads(const Words& body, const CrushOptions& options, const KeptNames& kept, unsigned threads,
                  std::size_t pieceWords, std::size_t lineEndReach, std::size_t checkpointWords = 4096) {
    CrushThreads tuning;
    tuning.checkpointWords = checkpointWords;
    tuning.minBodyBytes = 0;
    tuning.pieceWords = pieceWords;
    tuning.lineEndReach = lineEndReach;
    tuning.threads = threads;
    ThreadSettings settings(tuning);
    EXPECT_TRUE(CrushesOnThreads(2 * body.size() + 1));
    Substitutions subs;
    Crushed result;
    result.words = CrushWordsOnThreads(body, options, kept, subs, &result.counts);
    result.listing = SubstitutionListing(subs);
    return result;
}

// Small bodies cut into pieces of a few words, where the cuts fall (no line end looked
// for) and at the line ends near them, with the worker's pass noted every word or two
// (a piece begun otherwise takes the worker's words from where the passes agree) or
// never.
TEST(CrushThreads, SmallBodiesCutAnywhereGiveTheWordsAndListingOfOnePass) {
    struct Case {
        const char* what;
        const char* body;
        CrushOptions options = {};
    };
    const Case kCases[] = {
        {"a comment across cuts, with a command and a name inside",
         "{ASSIGN}a~1~{;}note {LABEL}x~ more\n\t~{GO}b~{LABEL}b~"},
        // A piece begun inside the comment takes the label in it for a name; once the
        // passes agree, only the names after that point get short names.
        {"a label inside a comment, and names after it", "{ASSIGN}a~1~{;}c {LABEL}in~{GO}zz~{LABEL}zz~"},
        {"a name across cuts, with layout inside", "{ASSIGN}counter~1~{LABEL}averylong\n\tlabel~{GO}averylonglabel~"},
        {"a case list across cuts", "{CASE}{VARIABLE}k~~1~one~\n2~two~\n\t~{LABEL}one~{LABEL}two~{GO}one~"},
        {"a case list whose doubled tilde follows a comment", "{CASE}x~1~one~\n{;}the end~\n~{LABEL}one~"},
        // Short names go in the order the body meets the names, whichever piece meets
        // them first, and a name met in one piece keeps its short name in the next.
        {"names first met in later pieces, and met again",
         "{GO}zeta~ typed text {GO}alpha~{LABEL}alpha~{ASSIGN}zeta~1~{LABEL}zeta~{ASSIGN}Zeta~2~{GO}ALPHA~"},
        {"kept names and digit variables", "{ASSIGN}keep~1~{ASSIGN}5~2~{ASSIGN}other~3~{LABEL}loop~{GO}keep~"},
        {"a name open at the end", "{ASSIGN}x~1~{GO}lo\nop"},
        {"a comment open at the end", "{ASSIGN}x~1~{;}no tilde {GO}x"},
        {"a command inside a name", "{LABEL}ab{ASSIGN}x~1~{GO}x~"},
        {"keys inside a name, and zero words", "{ASSIGN}Count{Home}er~1~{\\\\0,0}{GO}{VARIABLE}Counter~~{\\\\0,0}"},
        {"-NV", "{ASSIGN}counter~1~{LABEL}top~{GO}top~{ASSIGN}counter~2~", {false, true}},
        {"-NL", "{ASSIGN}counter~1~{LABEL}top~{GO}top~{ASSIGN}counter~2~", {true, false}},
    };
    const KeptNames kept = ReadKeepText("VARIABLES\nkeep\nLABELS\nloop\n", "KEEP.TXT");
    for (const Case& c : kCases) {
        const Words body = NotationWords(c.body);
        const Crushed one = OnePass(body, c.options, kept);
        for (unsigned threads : {2u, 3u})
            for (std::size_t pieceWords : {1, 2, 3, 5, 8, 13})
                for (std::size_t reach : {0, 4})
                    for (std::size_t checkpoint : {1, 2, 4096}) {
                        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads, pieces of " +
                                     std::to_string(pieceWords) + ", line ends within " + std::to_string(reach) +
                                     ", noted every " + std::to_string(checkpoint));
                        const Crushed many = OnThreads(body, c.options, kept, threads, pieceWords, reach, checkpoint);
                        EXPECT_EQ(many.words, one.words) << WordsNotation(many.words);
                        EXPECT_EQ(many.listing, one.listing);
                    }
    }
}

// Pieces of many words: a piece that begins inside a comment or a name is crushed again
// in order only until its worker's pass stands as the pass in order does; after a name
// of thousands of characters, or one too long to be a name, the rest of the body is
// crushed in order.
TEST(CrushThreads, BigPiecesBegunInsideACommentOrAName) {
    std::mt19937 random(7);
    auto letters = [&random](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + random() % 26);
        return text;
    };
    std::string comments, names, longNames;
    for (int i = 0; i < 40; ++i) {
        comments += "{;}" + letters(3000) + "~{ASSIGN}v" + std::to_string(random() % 50) + "~1~\n";
        longNames += "{LABEL}" + letters(5000) + "~{GO}l" + std::to_string(random() % 50) + "~\n";
    }
    for (int i = 0; i < 1000; ++i) names += "{LABEL}" + letters(200) + "~{GO}l" + std::to_string(random() % 50) + "~\n";
    const std::string tooLong = "{ASSIGN}a~1~{ASSIGN}" + letters(kLongestName + 50000) + "~{ASSIGN}b~2~";
    const std::size_t pieceWords = 10000;
    struct Case {
        const char* what;
        const std::string& body;
        bool redone;     // some piece was crushed again in order, in part
        bool inOrder;    // the rest of the body was crushed in order
    };
    const Case kCases[] = {
        {"long comments", comments, true, false},
        {"long names", names, true, false},
        // No checkpoint holds a name of thousands of characters: the passes are not
        // found alike, and the rest goes in order.
        {"names of thousands of characters", longNames, false, true},
        {"a name too long to be one", tooLong, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Words body = NotationWords(c.body);
        const Crushed one = OnePass(body, {}, {});
        const Crushed many = OnThreads(body, {}, {}, 3, pieceWords, 0);
        EXPECT_TRUE(many.words == one.words);
        EXPECT_EQ(many.listing, one.listing);
        EXPECT_EQ(many.counts.redone > many.counts.inOrder, c.redone);
        EXPECT_EQ(many.counts.inOrder > 0, c.inOrder);
        EXPECT_GT(many.counts.pieces, 0u);
    }
}

// More names than there are short names: the run ends with the same message wherever
// the pieces are cut, and a body that just fits them is crushed alike.
TEST(CrushThreads, ShortNamesUsedUpEndTheRunAsOnOneThread) {
    auto body = [](int names) {
        Words words;
        for (int i = 0; i < names; ++i) {
            words.push_back(quillkit::CommandWord(quillkit::command::kLabel));
            for (char c : "n" + std::to_string(i)) words.push_back(static_cast<std::uint8_t>(c));
            words.push_back('~');
            if (i % 7 == 0) words.push_back(quillkit::kLineEndWord);
        }
        return words;
    };
    // AA to ZZ, then AAA to ZZZ.
    constexpr int kShortNames = 26 * 26 + 26 * 26 * 26;
    const Words fits = body(kShortNames), over = body(kShortNames + 1);
    const Crushed one = OnePass(fits, {}, {});
    EXPECT_EQ(FatalMessageOf([&] { OnePass(over, {}, {}); }), kNamesUsedUpMessage);
    for (std::size_t pieceWords : {std::size_t{97}, std::size_t{5000}}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceWords));
        const Crushed many = OnThreads(fits, {}, {}, 3, pieceWords, 4);
        EXPECT_TRUE(many.words == one.words);
        EXPECT_EQ(many.listing, one.listing);
        EXPECT_EQ(FatalMessageOf([&] { OnThreads(over, {}, {}, 3, pieceWords, 0); }), kNamesUsedUpMessage);
    }
}

// The program itself on a macro above the threshold: the macro written and the listing
// are those of one thread, and a file cut to an odd byte is read as one thread reads it.
TEST(CrushThreads, SporraldWritesTheMacroAndListingOfOneThread) {
    std::mt19937 random(2026);
    std::string text;
    while (text.size() < 300000) {
        switch (random() % 6) {
            case 0: text += "{ASSIGN}value" + std::to_string(random() % 300) + "~12~"; break;
            case 1: text += "{LABEL}step" + std::to_string(random() % 200) + "~"; break;
            case 2: text += "{GO}step" + std::to_string(random() % 200) + "~"; break;
            case 3: text += "{;}a note {GO}x~"; break;
            case 4: text += "{CASE}{VARIABLE}value1~~1~step1~2~step2~~"; break;
            default: text += "Dear Sir: {VARIABLE}value" + std::to_string(random() % 300) + "~\n\t"; break;
        }
        if (random() % 3 == 0) text += "\n";
    }
    const Words body = NotationWords(text);
    quillkit::testing::TempDir dir;
    dir.Write("BIG.WPM", quillkit::testing::MacroBuilder().Words(body).Trailing("x").String());
    auto crush = [&](unsigned threads, const std::string& output) {
        CrushThreads tuning;
        tuning.minBodyBytes = 0;
        tuning.pieceWords = 4096;
        tuning.threads = threads;
        ThreadSettings settings(tuning);
        quillkit::StreamCapture capture;
        crusher::Run({dir / "BIG.WPM", dir / output});
        return capture.StdOut();
    };
    const std::string oneOut = crush(1, "ONE.WPM");
    const std::string manyOut = crush(4, "MANY.WPM");
    EXPECT_EQ(manyOut, oneOut);
    EXPECT_TRUE(dir.Read("MANY.WPM") == dir.Read("ONE.WPM"));
    EXPECT_NE(oneOut.find("Substitutions"), std::string::npos);
}

}  // namespace
}  // namespace crusher
