// The files every tool meets alike: which macros all of them read (and that what one
// writes the others read), descriptions that a text line cannot carry, device names,
// read-only files under root, and the temporaries a killed run leaves.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/binary_file.h"
#include "common/macro_file.h"
#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

constexpr std::uint16_t kAssign = 0xFC01;

std::string ShippedMrs() { return std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs"; }

ProgramResult RunTool(const TempDir& dir, const char* program, const std::vector<std::string>& args) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile(program), args, options);
}

// Whether the suite reads the file as a macro.
MacroTest TestOf(const std::string& path) {
    auto file = OpenForRead(path);
    if (!file) return MacroTest::NotMacro;
    WpPrefix prefix;
    return TestMacro(*file, prefix);
}

// The macro the readable cases start from: "hello" in its description, and a
// statement quellim can change.
MacroBuilder Readable() { return MacroBuilder().Description("hello").Words({kAssign, '0', '~', '~', 0}); }

// Each tool on A.WPM: whether it took the file as a macro, and what it said.
struct ToolRun {
    const char* tool;
    std::vector<std::string> args;
    // Taken: the run went on with the macro; the tools that walk many files pass over
    // one they cannot read, so for them a listing that names it counts.
    bool (*taken)(const ProgramResult&);
    std::string refusal;   // what the tool says of a damaged macro ("" passes over)
};

bool EndedWell(const ProgramResult& r) { return r.status == 0; }
bool SaidDone(const ProgramResult& r) { return r.out.size() >= 5 && r.out.substr(r.out.size() - 5) == "DONE\n"; }
bool Named(const ProgramResult& r) { return r.out.find("A.WPM") != std::string::npos; }

std::vector<ToolRun> EveryTool(const std::string& damage) {
    return {
        {"tarvessa", {"/iA.WPM", "/oA.TXT"}, EndedWell, "Error reading MacroFile\n"},
        {"pelloc", {"/iA.WPM", "/m" + ShippedMrs()}, EndedWell, "Error reading A.WPM\n"},
        {"sporrald", {"A", "B"}, EndedWell, "A.WPM is damaged: " + damage + "\n"},
        {"quellim", {"A", "-0x"}, SaidDone, "A.wpm is damaged: " + damage + "\n"},
        {"frelnick", {"A.WPM", "WP51"}, EndedWell, "A.WPM is damaged: " + damage + "\n"},
        {"glimmar", {"hello", "A"}, Named, ""},
        {"dunmorex", {"A"}, Named, ""},
    };
}

TEST(MacroFiles, EveryToolReadsTheSameMacrosAndWritesWhatTheyRead) {
    struct Case {
        const char* what;
        std::string macro;
        const char* damage;   // "" for a macro every tool reads
    } kCases[] = {
        {"a macro as the suite writes it", Readable().String(), ""},
        {"a body beyond the end of the file", Readable().BodyOffset(5000).String(), ""},
        {"a description beyond the end of the file", Readable().DescriptionPacket(6, 4000).String(), ""},
        {"a body inside the index block", Readable().BodyOffset(40).String(), "its body begins inside its index block"},
        {"a body inside the prefix", Readable().BodyOffset(4).String(), "its body begins inside its index block"},
        {"an index block cut short", Readable().String().substr(0, 50), "its index block is cut short"},
    };
    for (const auto& c : kCases) {
        for (const ToolRun& tool : EveryTool(c.damage)) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool.tool);
            TempDir dir;
            dir.Write("A.WPM", c.macro);
            ProgramResult r = RunTool(dir, tool.tool, tool.args);
            const bool damaged = *c.damage != '\0';
            EXPECT_EQ(tool.taken(r), !damaged) << r.out << r.err;
            if (damaged && !tool.refusal.empty()) {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), tool.refusal.size())), tool.refusal);
            }
            // What a tool wrote, every reader reads: the crushed copy, the changed macro,
            // the restamped one, and the macro the text converts back to.
            if (damaged) continue;
            for (const char* written : {"B.WPM", "A.WPM"})
                if (dir.Exists(written)) {
                    EXPECT_EQ(TestOf(dir / written), MacroTest::Macro) << written;
                }
            if (dir.Exists("A.TXT")) {
                ProgramResult back = RunTool(dir, "tarvessa", {"/iA.TXT", "/oC.WPM"});
                EXPECT_EQ(back.status, 0) << back.err;
                EXPECT_EQ(TestOf(dir / "C.WPM"), MacroTest::Macro);
            }
        }
    }
}

TEST(MacroFiles, ADescriptionRunningIntoTheBodyIsCutWhereItEnds) {
    // The index block gives the description 300 bytes from 56: its own NUL, then the
    // body's words (NULs and line ends among them). The text takes the description up
    // to its NUL, warns, and converts back to the same body.
    const std::vector<std::uint16_t> body = {kAssign, '0', '~', 'h', 'i', '~', 0x000A, 'x', 0x000D, 0};
    const std::string macro = MacroBuilder().Description("Sends a letter").Words(body).DescriptionPacket(300, 56).String();
    const std::string wrote = MacroBuilder().Description("Sends a letter").Words(body).String();
    for (const char* mode : {"", "/u"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        dir.Write("A.WPM", macro);
        std::vector<std::string> args = {"/iA.WPM", "/oA.TXT"};
        if (*mode) args.push_back(mode);
        ProgramResult text = RunTool(dir, "tarvessa", args);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.out, "Warning: the description is cut after 14 characters, before a NUL; 21 bytes of its "
                            "packet are not written\n");
        const std::string line = "Description    Sends a letter";
        const std::string written = dir.Read("A.TXT");
        const std::size_t at = written.find(line);
        ASSERT_NE(at, std::string::npos) << written;
        EXPECT_TRUE(written[at + line.size()] == '\r' || written[at + line.size()] == '\n') << written;
        args = {"/iA.TXT", "/oB.WPM"};
        if (*mode) args.push_back(mode);
        ProgramResult back = RunTool(dir, "tarvessa", args);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(dir.Read("B.WPM"), wrote);
    }
}

TEST(MacroFiles, ALongDescriptionIsCutToTheLineTheTextHolds) {
    // 250 characters and the label would make a line longer than the reader takes.
    const std::string description(250, 'd');
    TempDir dir;
    dir.Write("A.WPM", MacroBuilder().Description(description).Words({'x', 0}).String());
    ProgramResult text = RunTool(dir, "tarvessa", {"/iA.WPM", "/oA.TXT"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "Warning: the description is cut after 238 characters, before the end of the line the "
                        "text holds; 12 bytes of its packet are not written\n");
    ProgramResult back = RunTool(dir, "tarvessa", {"/iA.TXT", "/oB.WPM"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(dir.Read("B.WPM"), MacroBuilder().Description(description.substr(0, 238)).Words({'x', 0}).String());
}

TEST(MacroFiles, DeviceNamesAreUsedAsGiven) {
    TempDir dir;
    const std::string macro = MacroBuilder().Words({kAssign, '0', '~', '~', 0}).String();
    dir.Write("A.WPM", macro);
    dir.Write("JOBS", "A /dev/null -0x\n");
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int status;
        std::string errEnd;   // the end of standard error
    } kCases[] = {
        {"sporrald", {"A", "/dev/null"}, 0, ""},
        {"tarvessa", {"/iA.WPM", "/o/dev/null"}, 0, ""},
        {"quellim", {"@JOBS"}, 0, ""},
        // A full device: the write fails, and the run says so.
        {"sporrald", {"A", "/dev/full"}, 28, "Runtime error 28: No space left on device\n"},
        {"tarvessa", {"/iA.WPM", "/o/dev/full"}, 28, "Runtime error 28: No space left on device\n"},
        // Read as a macro a device is no file: no extension is added to its name.
        {"sporrald", {"/dev/zero", "B"}, 1, "Unable to find or open /dev/zero\n"},
        {"quellim", {"/dev/zero", "-0x"}, 1, "Unable to open /dev/zero\n"},
        {"pelloc", {"/i/dev/zero", "/m" + ShippedMrs()}, 1, "Cannot find or open /dev/zero\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.back());
        ProgramResult r = RunTool(dir, c.tool, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.errEnd.size())), c.errEnd);
        for (const char* made : {"/dev/null.wpm", "/dev/full.wpm", "/dev/full.WPM", "/dev/zero.WPM", "/dev/zero.wpm"}) {
            struct stat st;
            EXPECT_NE(::lstat(made, &st), 0) << made;
            if (::lstat(made, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(made);
        }
    }
    EXPECT_EQ(dir.Read("A.WPM"), macro);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"A.WPM", "JOBS"}));
}

TEST(MacroFiles, AFileMarkedReadOnlyIsRefusedEvenForRoot) {
    if (!RunningAsRoot()) GTEST_SKIP() << "root writes any file: this is about root, and the tests do not run as root";
    const std::string macro = MacroBuilder().Words({kAssign, '0', '~', '~', 0}).String();
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* readOnly;   // the file marked read-only
        std::string errEnd;
    } kCases[] = {
        {"quellim", {"A", "-0x"}, "A.WPM", "Unable to open A.wpm\n  (Permission denied)\n"},
        {"frelnick", {"A.WPM", "WP50"}, "A.WPM", "Unable to find or open A.WPM\n  (Permission denied)\n"},
        {"frelnick", {"A.WPM", "DR10"}, "A.WPM", "Unable to find or open A.WPM\n  (Permission denied)\n"},
        {"sporrald", {"A", "B"}, "B.WPM", "Unable to create B.WPM\n  (Permission denied)\n"},
        {"tarvessa", {"/iA.WPM", "/oB.TXT"}, "B.TXT", "Unable to create B.TXT\n  (Permission denied)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.back());
        TempDir dir;
        dir.Write("A.WPM", macro);
        if (!dir.Exists(c.readOnly)) dir.Write(c.readOnly, "kept");
        const std::string before = dir.Read(c.readOnly);
        ASSERT_EQ(::chmod((dir / c.readOnly).c_str(), 0444), 0);
        ProgramResult r = RunTool(dir, c.tool, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.errEnd.size())), c.errEnd);
        EXPECT_EQ(dir.Read(c.readOnly), before);
        std::vector<std::string> names = {"A.WPM"};
        if (std::string(c.readOnly) != "A.WPM") names.push_back(c.readOnly);
        EXPECT_EQ(dir.List(), names);
    }
}

// A process id that no process has: a child that has ended and been waited for.
pid_t EndedProcess() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(MacroFiles, TemporariesLeftByAKilledRunGoWithTheNextOutput) {
    // What a run killed between the link and the rename leaves: a hidden complete copy
    // under the writer's name pattern, beside the target it did not replace.
    const std::string dead = std::to_string(EndedProcess());
    const std::string alive = std::to_string(getpid());
    const std::string macro = MacroBuilder().Text("x").String();
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* target;
    } kCases[] = {
        {"tarvessa", {"/iA.WPM", "/oOUT.TXT"}, "OUT.TXT"},
        {"sporrald", {"A", "OUT"}, "OUT.WPM"},
        {"quellim", {"A", "-0x"}, "A.WPM"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tool);
        TempDir dir;
        dir.Write("A.WPM", macro);
        const std::string base = c.target;
        const std::vector<std::string> stale = {"." + base + "." + dead + "-1", "." + base + "." + dead + "-Ab3xYz"};
        // Kept: a writer still running, another target's, and names of another pattern.
        const std::vector<std::string> kept = {"." + base + "." + alive + "-1", ".OTHER.TXT." + dead + "-1",
                                               "." + base + ".notes", "." + base + "." + dead + "-"};
        for (const auto& name : stale) dir.Write(name, "left");
        for (const auto& name : kept) dir.Write(name, "kept");
        RunTool(dir, c.tool, c.args);
        for (const auto& name : stale) EXPECT_FALSE(dir.Exists(name)) << name;
        for (const auto& name : kept) EXPECT_TRUE(dir.Exists(name)) << name;
    }
}

}  // namespace
}  // namespace quillkit::testing
