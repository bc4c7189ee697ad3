// The man pages, and the suite installed with "make install" working from anywhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// These names serve for the built program, its installed copy, its link and its man page alike.
// The quillkit program is left out because the link check does not apply to it; the tests below
// add it or check it separately.
const std::vector<std::string> kPrograms = {"tarvessa", "pelloc",  "glimmar", "sporrald",
                                            "dunmorex", "quellim", "frelnick", "brankoth"};

std::string ManPage(const std::string& program) {
    return std::string(QUILLKIT_SOURCE_DIR) + "/man/" + program + ".1";
}

// Follows symbolic links, so a link to a regular file counts, while a missing path, a dangling
// link or a directory gives false.
bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(ManPages, EachProgramHasAPageThatRendersWithoutWarnings) {
    RunOptions options;
    options.env["MANWIDTH"] = "80";
    options.env["MAN_KEEP_FORMATTING"] = "";
    std::vector<std::string> pages = kPrograms;
    pages.push_back("quillkit");
    for (const std::string& program : pages) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(IsFile(ManPage(program)));
        // With -l man formats the page at this path and does not look for an installed one, and
        // cat as the pager keeps it from waiting for a key. The warnings arrive on standard error,
        // which is why that has to be empty.
        ProgramResult r = RunProgram("/usr/bin/man", {"-l", "--warnings", "-E", "UTF-8", "-P", "cat", ManPage(program)}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Each heading must fill a line of its own, so the same word inside a paragraph does not
        // count.
        for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
            EXPECT_NE(r.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }
}

// make install into a staging directory, as a package build does.
class InstalledSuite : public ::testing::Test {
protected:
    // Installs once for all tests of the fixture, since they only read the result. A failure is
    // just recorded here; each test asserts the status first and shows make's output.
    static void SetUpTestSuite() {
        stage_ = new TempDir;
        RunOptions options;
        // Run from inside "make test": the outer make's job server is not ours.
        options.env["MAKEFLAGS"] = "";
        options.env["MFLAGS"] = "";
        options.env["MAKELEVEL"] = "";
        // DESTDIR puts everything below the stage although the prefix says /opt/qk. The programs
        // are then run from the stage, where they cannot rely on the prefix as their real
        // location.
        install_ = new ProgramResult(RunProgram(
            "/usr/bin/make", {"-s", "-C", QUILLKIT_SOURCE_DIR, "install", "BUILD=" + std::string(QUILLKIT_BUILD_DIR),
                              "JOBS=2", "PREFIX=/opt/qk", "DESTDIR=" + stage_->Path()},
            options));
    }
    static void TearDownTestSuite() {
        delete install_;
        delete stage_;
    }
    // Takes a path relative to the prefix, without a leading slash. It is valid only between the
    // set-up and the tear-down, while stage_ points to the directory.
    static std::string Installed(const std::string& path) { return stage_->Path() + "/opt/qk/" + path; }

    static TempDir* stage_;
    static ProgramResult* install_;
};

TempDir* InstalledSuite::stage_ = nullptr;
ProgramResult* InstalledSuite::install_ = nullptr;

TEST_F(InstalledSuite, ProgramsLinksTablesAndPagesAreInPlace) {
    ASSERT_EQ(install_->status, 0) << install_->out << install_->err;
    for (const std::string& program : kPrograms) {
        if (!IsFile(ProgramFile(program))) continue;   // not built in this tree
        SCOPED_TRACE(program);
        EXPECT_TRUE(IsFile(Installed("lib/quillkit/" + program)));
        // readlink adds no terminating NUL. The zeroed buffer and the one byte held back supply
        // it.
        char link[256] = {};
        ASSERT_GT(::readlink(Installed("bin/" + program).c_str(), link, sizeof link - 1), 0);
        // The link has to be relative: one to /opt/qk/lib would point outside the staging
        // directory and miss the installed program.
        EXPECT_EQ(std::string(link), "../lib/quillkit/" + program);
        EXPECT_TRUE(IsFile(Installed("share/man/man1/" + program + ".1")));
    }
    EXPECT_TRUE(IsFile(Installed("lib/quillkit/quillkit")));
    EXPECT_TRUE(IsFile(Installed("share/man/man1/quillkit.1")));
    EXPECT_TRUE(IsFile(Installed("share/bash-completion/completions/quillkit")));
    // The table is named without a directory, so the program has to find it without help from the
    // current directory; the next test runs it from elsewhere to prove that.
    EXPECT_EQ(ReadFileBytes(Installed("lib/quillkit/TARVESSA.CFG")), "/mquillkit-wp51.mrs\n");
    EXPECT_TRUE(IsFile(Installed("lib/quillkit/quillkit-wp51.mrs")));
    EXPECT_TRUE(IsFile(Installed("lib/quillkit/quillkit-wp51.mrq")));
    if (IsFile(std::string(QUILLKIT_BIN_DIR) + "/Quillkit.Doc")) {
        EXPECT_TRUE(IsFile(Installed("lib/quillkit/Quillkit.Doc")));
    }
}

TEST_F(InstalledSuite, InstalledProgramsWorkFromAnotherDirectoryWithoutNamingTheirFiles) {
    ASSERT_EQ(install_->status, 0) << install_->out << install_->err;
    TempDir work;
    RunOptions here;
    // An unrelated, empty directory. A program that looked for its tables only where it was
    // started would fail here.
    here.workingDirectory = work.Path();
    // Every program starts through its link: a usage text, or a menu that needs a terminal.
    for (const std::string& program : kPrograms) {
        if (!IsFile(ProgramFile(program))) continue;
        SCOPED_TRACE(program);
        ProgramResult r = RunProgram(Installed("bin/" + program), {}, here);
        // Only brankoth may end with an error, because its menu needs a terminal and there is none
        // here. The next check still requires it to say something.
        EXPECT_TRUE(r.status == 0 || program == "brankoth") << r.err;
        EXPECT_NE(r.err + r.out, "");
    }
    // Text to macro and back with the table the installed TARVESSA.CFG names.
    work.Write("m.txt", "{Home}x");
    // The m.wpm made here is the input of the later steps, so a failure ends the test at once.
    ProgramResult compiled = RunProgram(Installed("bin/tarvessa"), {"/im.txt", "/om.wpm"}, here);
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    ProgramResult listed = RunProgram(Installed("bin/tarvessa"), {"/im.wpm", "/om2.txt"}, here);
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The name has to be looked up twice, once to compile it and once to write it out again. The
    // text is searched for rather than compared whole, because the listing holds more than this
    // line.
    EXPECT_NE(work.Read("m2.txt").find("{Home}x"), std::string::npos);

    if (IsFile(ProgramFile("pelloc"))) {
        // The listing names keys with the table that the installed PELLOC.CFG names.
        ProgramResult listing = RunProgram(Installed("bin/pelloc"), {"/im.wpm"}, here);
        EXPECT_EQ(listing.status, 0) << listing.err;
        EXPECT_NE(listing.out.find("{Home}x"), std::string::npos) << listing.out;
    }
    if (IsFile(ProgramFile("glimmar"))) {
        // Names in braces need the table that the installed Glimmar.Cfg names.
        ProgramResult found = RunProgram(Installed("bin/glimmar"), {"{Home}x", "*.wpm"}, here);
        EXPECT_EQ(found.status, 0) << found.err;
        // Hits are reported with their full path, so the slash ties the match to the file name.
        EXPECT_NE(found.out.find("/m.wpm"), std::string::npos) << found.out << found.err;
    }

    ProgramResult assigned = RunProgram(Installed("bin/quellim"), {"m.wpm", "-0v"}, here);
    EXPECT_EQ(assigned.status, 1);   // the macro holds no {ASSIGN}0~ statement
    EXPECT_NE(assigned.out.find("No {ASSIGN}0~ statement in m.wpm"), std::string::npos);
    ProgramResult restamped = RunProgram(Installed("bin/frelnick"), {"m.wpm", "DR10"}, here);
    EXPECT_EQ(restamped.status, 0) << restamped.err;
    EXPECT_TRUE(work.Exists("m.DRM"));
}

}  // namespace
}  // namespace quillkit::testing
