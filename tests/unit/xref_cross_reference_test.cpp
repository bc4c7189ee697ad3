// The cross-reference's sections as the report writes them: names kept apart and
// ordered byte by byte, and every name's lines in the order they were recorded, however
// the recording is split between held references and entries kept by the caller.
#include "xref/cross_reference.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "xref/report_writer.h"

namespace xref {
namespace {

std::string Sections(CrossReference& references) {
    std::ostringstream out;
    ReportWriter report(out);
    references.WriteSections(report);
    report.Flush();
    return out.str();
}

// The section's heading and its lines.
std::string Section(const std::string& heading, std::initializer_list<std::string> lines) {
    std::string text = "\n" + heading + "\n\n";
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Names that differ only past their eighth character, by a trailing NUL character or by
// their length, and letters of both cases and from code page 437, are told apart and
// ordered as their bytes are: a name that begins another comes first.
TEST(CrossReference, NamesAreKeptApartAndOrderedByTheirBytes) {
    using namespace std::string_view_literals;
    CrossReference references;
    const std::string_view kNames[] = {
        "abcdefghZ"sv, "abcdefghA"sv, "abcdefgh"sv, "A\0"sv, "A"sv, "a"sv, "A\0\0"sv, "\x84x"sv, "\x8Ex"sv,
        "abcdefghijklmnopqrstXYZ"sv, "B"sv,
    };
    std::uint64_t line = 1;
    for (std::string_view name : kNames) references.AddReference(Section::GlobalVariables, name, line++, false);
    EXPECT_EQ(Sections(references), Section("Global Variables", {
                                        "A                         5     6",
                                        std::string("A\0", 2) + "                        4",
                                        std::string("A\0\0", 3) + "                       7",
                                        "ABCDEFGH                  3",
                                        "ABCDEFGHA                 2",
                                        "ABCDEFGHIJKLMNOPQRST     10",
                                        "ABCDEFGHZ                 1",
                                        "B                        11",
                                        "\x8EX                        8     9",
                                    }));
}

// References held back for a lookup in a batch and lines added to an entry the caller
// keeps reach the same entry in the order they were made; more names than a batch holds
// and than the first index has room for are all kept.
TEST(CrossReference, LinesOfHeldAndKeptReferencesKeepTheirOrder) {
    CrossReference references;
    references.AddReference(Section::Labels, "start", 1, false);
    RefEntry& kept = references.EntryFor(Section::Labels, "START");
    references.AddLine(Section::Labels, kept, 2, false);
    references.AddReference(Section::Labels, "Start", 2, false);
    references.AddReference(Section::Labels, "start", 3, true);
    for (int i = 0; i < 100; ++i)
        references.AddReference(Section::Labels, "L" + std::to_string(100 + i), static_cast<std::uint64_t>(10 + i), false);
    references.AddLine(Section::Labels, kept, 200, false);
    references.AddReference(Section::CommandsAndKeys, "Home", 4, true);
    std::string report = Sections(references);
    EXPECT_EQ(report.substr(0, report.find("\nLabels")),
              "\nWarning: Commands within comments on these lines:\n"
              "\n"
              "                          4\n" +
                  Section("Macro Commands and Keys", {"{HOME}                    4"}));
    EXPECT_NE(report.find("\nL100                     10\nL101                     11\n"), std::string::npos);
    EXPECT_NE(report.find("\nL199                    109\nSTART                     1     2     3   200\n"),
              std::string::npos);
}

}  // namespace
}  // namespace xref
