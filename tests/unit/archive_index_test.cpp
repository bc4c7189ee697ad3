// The index's JSON Lines, written straight as text, against the JSON library's own
// writing of the same records and summary: every kind of text a file name, a
// description or a name can hold, in every member.
#include "quillkit/archive_index.h"
#include "quillkit/joined_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit_cli {
namespace {

// Texts the writer must escape or pass on exactly as the library does; the last ones
// are no UTF-8 (a file name on disk can be any bytes).
const std::vector<std::string> kTexts = {
    "plain",
    "",
    "q\"uote and back\\slash",
    std::string("\x01\x08\t\n\x0c\r\x1f", 7) + std::string(1, '\0') + "end",
    "\x7f",
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
    "\xff\xfe",
    "overlong \xc0\xaf",
    "surrogate \xed\xa0\x80",
    "cut \xe2\x82",
    "mixed \xff \"x\" \xc3\xa9",
};

IndexRecord RecordOf(const std::string& text, std::size_t n) {
    IndexRecord r;
    r.path = text + "/m" + std::to_string(n) + ".wpm";
    r.folder = text;
    r.productType = 1;
    r.productName = "WordPerfect";
    r.majorVersion = 5;
    r.minorVersion = static_cast<std::uint8_t>(n % 3);
    r.description = text;
    r.bodyWords = n * 1000;
    r.bodyLines = n;
    if (n % 2) {
        r.assigns = {text, "B"};
        r.reads = {"1", text};
        r.shellAssigns = {text};
        r.shellReads = {text};
        r.systemVariables = {text};
        r.labelsDefined = {text};
        r.labelsUsed = {"A", text};
        r.commands = {{"{" + text + "}", n}, {"{Home}", 1}};
        r.calls.push_back({calls::CallKind::Nest, text, text + ".wpm", CallStatus::Missing, 0});
        r.calls.push_back({calls::CallKind::ShellMacro, "T", "t.shm", CallStatus::Archive, 0});
        r.problem = text;
    }
    r.bodyDigest = "0123456789abcdef0123456789abcdef";
    return r;
}

// A run of joining characters ends at the first word that does not join, wherever it
// stands among the eight tested at once, and at the end of the words.
TEST(IndexJoinedWords, ARunEndsAtTheFirstWordThatDoesNotJoin) {
    std::vector<std::uint16_t> words(20, 'a');
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        ASSERT_EQ(JoinsName(word), w >= '!' && w <= '}') << w;
        for (std::size_t at : {0u, 3u, 7u, 8u, 12u}) {
            words.assign(20, 'a');
            words[at] = word;
            const std::size_t end = static_cast<std::size_t>(EndOfJoining(words.data(), words.data() + words.size()) - words.data());
            ASSERT_EQ(end, JoinsName(word) ? words.size() : at) << w << " at " << at;
        }
    }
    EXPECT_EQ(EndOfJoining(words.data(), words.data() + 5), words.data() + 5);
}

TEST(IndexJsonLines, WrittenAsTheJsonLibraryWritesThem) {
    ArchiveIndex index;
    for (std::size_t n = 0; n < 200; ++n) index.records.push_back(RecordOf(kTexts[n % kTexts.size()], n));
    IndexSummary& s = index.summary;
    s.macros = index.records.size();
    s.callingMissing = {1, 3};
    s.neverCalled = {0, 2, 5};
    for (const std::string& text : kTexts) s.labels.push_back({text, {text, "X"}, {}});
    s.identical = {{0, 1}, {2, 7, 9}};
    for (const std::string& text : kTexts) s.problems.push_back({text, text});

    std::string expected;
    constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
    for (const IndexRecord& r : index.records) expected += RecordJson(r).dump(-1, ' ', false, kReplace) + '\n';
    expected += SummaryJson(index).dump(-1, ' ', false, kReplace) + '\n';
    for (unsigned jobs : {1u, 3u}) {
        std::ostringstream out;
        WriteIndexJsonLines(index, out, jobs);
        EXPECT_EQ(out.str(), expected) << jobs << " jobs";
    }
    // Nothing at all: the summary alone, its lists empty.
    ArchiveIndex empty;
    std::ostringstream out;
    WriteIndexJsonLines(empty, out, 4);
    EXPECT_EQ(out.str(), SummaryJson(empty).dump() + '\n');
}

// An archive indexed while it is walked, each record made in its place or moved there
// once the places are known, gives what the index of the finished walk gives, line for
// line, on any number of threads: folders within folders, files that are no macros and
// a damaged macro among the macros, two paths that differ only in case, macros of one
// body, and calls between them.
TEST(IndexArchive, WhileWalkedAsAfterTheWalk) {
    using quillkit::testing::MacroBuilder;
    quillkit::testing::TempDir dir;
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        dir.Write(name, bytes);
    };
    constexpr std::uint16_t kChain = 0xFC09, kTilde = '~';
    for (int folder = 0; folder < 3; ++folder) {
        const std::string f = "f" + std::to_string(folder) + "/";
        for (int k = 0; k < 90; ++k) {
            std::vector<std::uint16_t> words = {kChain};
            for (char c : "m" + std::to_string((k + 1) % 95)) words.push_back(static_cast<std::uint8_t>(c));
            words.push_back(kTilde);
            for (char c : "body " + std::to_string(k % 40)) words.push_back(static_cast<std::uint8_t>(c));
            put(f + (k % 10 == 4 ? "sub/" : "") + "m" + std::to_string(k) + ".wpm",
                MacroBuilder().Description("Macro " + std::to_string(k)).Words(words).String());
            if (k % 7 == 0) put(f + "notes" + std::to_string(k) + ".txt", "no macro\n");
        }
        put(f + "BAD.WPM", MacroBuilder().Text("cut short").String().substr(0, 50));
    }
    put("f1/CASE.WPM", MacroBuilder().Text("upper").String());
    put("f1/case.wpm", MacroBuilder().Text("lower").String());
    put("f1/caller.wpm", MacroBuilder().Words({kChain, 'c', 'a', 's', 'e', kTilde}).String());

    const quillkit::KeyNameTable names = LoadRunNames(std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs");
    ArchiveOptions options;
    options.typesFromListing = true;
    std::ostringstream expected, expectedErrors;
    WriteIndexJsonLines(BuildArchiveIndex(CollectMacroFiles({dir.Path()}, options), names, 1, &expectedErrors),
                        expected);
    ASSERT_NE(expected.str().find("BAD.WPM"), std::string::npos);
    // Of two macros of one path in other case, the first in byte order is the one called.
    ASSERT_NE(expected.str().find("\"path\":\"" + (dir / "f1/CASE.WPM") + "\",\"status\":\"archive\""),
              std::string::npos);
    for (unsigned jobs : {1u, 3u, 16u}) {
        std::ostringstream out, errors;
        const ArchiveIndex index = IndexArchive({dir.Path()}, options, names, jobs, &errors, &out);
        WriteIndexSummaryJson(index, out);
        EXPECT_EQ(out.str(), expected.str()) << jobs << " jobs";
        EXPECT_EQ(errors.str(), expectedErrors.str()) << jobs << " jobs";
        std::ostringstream later;
        WriteIndexJsonLines(IndexArchive({dir.Path()}, options, names, jobs), later, jobs);
        EXPECT_EQ(later.str(), expected.str()) << jobs << " jobs, written after";
    }
}

}  // namespace
}  // namespace quillkit_cli
