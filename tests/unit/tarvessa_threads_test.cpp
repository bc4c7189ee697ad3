// A body written as text on threads, cut into pieces at line ends of the macro, must give
// byte for byte the text and the warnings of one thread: pieces whose line start is not
// the plain one are converted again in order.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "cli/tarvessa_test_util.h"
#include "common/name_table.h"
#include "common/tool_frame.h"
#include "converter/macro_to_text.h"
#include "converter/tarvessa.h"
#include "converter/text_threads.h"
#include "support/macro_builder.h"

namespace quillkit::testing {
namespace {

using Words = std::vector<std::uint16_t>;

struct StringSink : OutputSink {
    void Write(const void* data, std::size_t count) override { bytes.append(static_cast<const char*>(data), count); }
    std::string bytes;
};

// The shipped name table, as a macro of product 1 loads it.
const KeyNameTable& Names() {
    static KeyNameTable table = [] {
        KeyNameTable t;
        t.Load(NameFileChoice::Mrs(ShippedMrs()), NameForm::Both);
        return t;
    }();
    return table;
}

// The settings of the threads for one test, restored after it.
class ThreadSettings {
public:
    explicit ThreadSettings(const converter::TextThreads& settings) : saved_(converter::TextThreadSettings()) {
        converter::TextThreadSettings() = settings;
    }
    ~ThreadSettings() { converter::TextThreadSettings() = saved_; }

private:
    converter::TextThreads saved_;
};

struct Text {
    std::string text;
    std::string warnings;
    converter::TextThreadCounts counts;
};

// The body as text: in one pass (threads 0), or on that many threads in pieces of
// pieceWords words.
Text Write(const Words& body, NotationSettings settings, unsigned threads, std::size_t pieceWords) {
    Text result;
    std::ostringstream warnings;
    SetStdOut(&warnings);
    StringSink sink;
    {
        OutputBuffer out(sink);
        converter::MacroTextWriter writer(out, Names(), settings);
        writer.WriteHeader("T", "D");
        if (threads == 0) {
            writer.Words(body.data(), body.size());
        } else {
            ThreadSettings tuning({0, pieceWords, threads});
            EXPECT_TRUE(converter::WritesOnThreads(2 * body.size(), settings));
            result.counts = converter::WriteBodyOnThreads(
                writer, body.size(),
                [&body](std::uint64_t at, std::uint16_t* into, std::size_t count) {
                    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, body.size() - at));
                    std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), n, into);
                    return n;
                },
                Names(), settings);
        }
        writer.Finish();
    }
    SetStdOut(nullptr);
    result.text = sink.bytes;
    result.warnings = warnings.str();
    return result;
}

// Small bodies whose line ends stand where the pieces are cut (every piece of a few
// words ends at the first line end past its cut), each with what makes a line start
// other than the plain one, or a line that must be read back.
TEST(TarvessaThreads, SmallBodiesCutAtEveryLineEndGiveTheTextOfOneThread) {
    struct Case {
        const char* what;
        Words body;
        std::uint8_t spaceChar = kDefaultSpaceChar;
    };
    const Case kCases[] = {
        {"plain lines", Join({Typed("ab\ncd\n\nef\n"), Typed("g")})},
        // The first line is nothing but its line end: it takes the numeric form, and the
        // line goes on past the cut.
        {"a first line of line ends", Join({Typed("\n\n\nab\ncd\n")})},
        // A typed block comment marker and a typed "{" at the start of a piece.
        {"typed braces", Join({Typed("x\n{(*}\ny\n{*)}\n{Home}\n{\n}")})},
        // Key 0x8010 at a line end, a tab after the cut, a tab before a line end.
        {"tab fix and tabs", Join({{0x8010, 0x000A, 0x0009, 'a', 0x000A}, Typed("b\t\n\tc\n")})},
        // A comment command whose comment a tilde in a later piece ends.
        {"a comment across pieces", Join({{0xFC01}, Typed("note\nmore\n~x\n")})},
        // Zero words before and after line ends, and a CR that breaks its line.
        {"zero words and CRs", Join({{0, 0, 0x000A, 'a', 0, 0x000A, 0x000D, 'b', 0x000A, 0}})},
        // A word without a form that reads back warns in every piece it stands in.
        {"warnings in order", Join({{0x80FF, 0x000A, 'a', 0x000A, 0x80FF, 'b', 0x000A, 0x80FF}})},
        {"the space as space character", Join({Typed("  a  b \n    c\n\t{;} d\n")}), ' '},
        {"a brace as space character", Join({Typed("a b\n{c}\n d\n")}), '{'},
    };
    for (const Case& c : kCases) {
        // A long line of the body is broken inside an empty block comment.
        Words body = c.body;
        for (int i = 0; i < 300; ++i) body.push_back('L');
        body.insert(body.end(), c.body.begin(), c.body.end());
        NotationSettings settings;
        settings.spaceChar = c.spaceChar;
        const Text one = Write(body, settings, 0, 0);
        for (unsigned threads : {2u, 3u})
            for (std::size_t pieceWords : {1, 2, 3, 5, 8, 64}) {
                const Text many = Write(body, settings, threads, pieceWords);
                EXPECT_EQ(many.text, one.text) << c.what << ", " << threads << " threads, pieces of " << pieceWords;
                EXPECT_EQ(many.warnings, one.warnings) << c.what << ", " << threads << " threads, pieces of " << pieceWords;
            }
    }
}

// A body of about 9 MB such as macros hold, with comments, long lines, context-sensitive
// words and line ends close to every cut, run through the program itself: the text of
// the threads is the text of one thread, and most pieces are written as converted.
TEST(TarvessaThreads, ABigMacroOnThreadsGivesTheTextOfOneThread) {
    std::mt19937 random(2026);
    Words body;
    const std::size_t pieceWords = converter::TextThreads{}.pieceWords;
    while (body.size() < 4'700'000) {
        const unsigned r = random() % 100;
        if (r < 60) {
            body.push_back(static_cast<std::uint16_t>('a' + random() % 26));
        } else if (r < 70) {
            body.push_back(0x0020);
        } else if (r < 74) {
            body.push_back(0x000A);
        } else if (r < 76) {
            body.push_back(0x0009);
        } else if (r < 78) {
            body.push_back('~');
        } else if (r < 80) {
            body.push_back(0xFC01);   // the comment command
        } else if (r < 82) {
            body.push_back('{');
        } else if (r < 83) {
            body.push_back(0x8010);
        } else if (r < 84) {
            // A long line.
            body.insert(body.end(), 250 + random() % 300, 'x');
        } else {
            const std::uint16_t kElements[] = {0x8008, 0x800A, 0xFF03, 0x0126, 0x8017, 0xFC0B, 0x000D, 0};
            body.push_back(kElements[random() % 8]);
        }
        // A line end just before or after a cut.
        const std::size_t toCut = pieceWords - body.size() % pieceWords;
        if (toCut < 3 || toCut > pieceWords - 3) body.push_back(0x000A);
    }
    TempDir dir;
    dir.Write("BIG.WPM", MacroBuilder().Words(body).String());
    auto convert = [&](unsigned threads, const std::string& output) {
        // The threshold of every run, with a number of threads.
        converter::TextThreads tuning;
        tuning.threads = threads;
        ThreadSettings settings(tuning);
        StreamCapture capture;
        converter::Run({"/i" + dir / "BIG.WPM", "/o" + dir / output, "/m" + ShippedMrs()});
        return capture.StdOut();
    };
    const std::string oneOut = convert(1, "ONE.TXT");
    const std::string manyOut = convert(4, "MANY.TXT");
    EXPECT_EQ(manyOut, oneOut);
    EXPECT_TRUE(dir.Read("MANY.TXT") == dir.Read("ONE.TXT"));

    // The same body in process: most pieces are taken as converted.
    const Text many = Write(body, NotationSettings{}, 4, pieceWords);
    const Text one = Write(body, NotationSettings{}, 0, 0);
    EXPECT_TRUE(many.text == one.text);
    EXPECT_EQ(many.warnings, one.warnings);
    EXPECT_GT(many.counts.pieces, body.size() / pieceWords / 2);
}

}  // namespace
}  // namespace quillkit::testing
