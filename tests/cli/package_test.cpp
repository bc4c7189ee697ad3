// The Debian package of the whole suite: "make deb" builds it, dpkg installs it into a
// scratch root, the installed programs run from there, and dpkg removes it again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

namespace fs = std::filesystem;

// Each variable is set to an empty value, so a make started with these options takes over no flags
// and no nesting level. Otherwise the inner make could try to use job server descriptors that were
// not passed on to it.
RunOptions OutsideMake() {
    RunOptions options;
    // Run from inside "make test": the outer make's job server is not ours.
    options.env["MAKEFLAGS"] = "";
    options.env["MFLAGS"] = "";
    options.env["MAKELEVEL"] = "";
    return options;
}

TEST(DebianPackage, InstallsRunsAndRemovesFromAScratchRoot) {
    if (!RunningAsRoot()) GTEST_SKIP() << "installing a package with dpkg needs root";
    // One make at a time in the build tree (the install tests run one too).
    ProgramResult made =
        RunProgram("/usr/bin/flock", {std::string(QUILLKIT_BUILD_DIR) + "/make-from-tests.lock", "/usr/bin/make", "-s",
                                      "-C", QUILLKIT_SOURCE_DIR, "deb", "BUILD=" + std::string(QUILLKIT_BUILD_DIR), "JOBS=2"},
                   OutsideMake());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    // The file name carries the architecture as dpkg prints it: "amd64" and a line feed give
    // quillkit_1.0_amd64.deb in the end. The 1.0 must agree with the version the package is built
    // with.
    std::string deb = std::string(QUILLKIT_BUILD_DIR) + "/package/quillkit_1.0_" +
                      RunProgram("/usr/bin/dpkg", {"--print-architecture"}).out;
    deb.pop_back();   // the line end of the architecture
    deb += ".deb";
    ASSERT_TRUE(fs::is_regular_file(deb)) << made.out;

    ProgramResult info = RunProgram("/usr/bin/dpkg-deb", {"--field", deb, "Depends"});
    EXPECT_NE(info.out.find("libc6"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("libncursesw6"), std::string::npos) << info.out;

    // With --root dpkg keeps its database below the scratch root. It needs a status file there to
    // start from, and an empty one means that no package is installed yet.
    TempDir root;
    fs::create_directories(root.Path() + "/var/lib/dpkg/info");
    fs::create_directories(root.Path() + "/var/lib/dpkg/updates");
    root.Write("var/lib/dpkg/status", "");
    // The scratch root holds no libraries: their packages are the machine's.
    auto Dpkg = [&](const std::vector<std::string>& args) {
        // Maintainer scripts run without a chroot, since the scratch root has no shell to run
        // them.
        std::vector<std::string> all = {"--root=" + root.Path(), "--log=/dev/null", "--force-depends",
                                        "--force-script-chrootless"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("/usr/bin/dpkg", all);
    };
    ProgramResult installed = Dpkg({"-i", deb});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    for (const char* path : {"usr/bin/quillkit", "usr/bin/tarvessa", "usr/lib/quillkit/quillkit-wp51.mrs",
                             "usr/lib/quillkit/TARVESSA.CFG", "usr/share/man/man1/quillkit.1",
                             "usr/share/man/man1/tarvessa.1", "usr/share/bash-completion/completions/quillkit"})
        EXPECT_TRUE(fs::exists(root.Path() + "/" + path)) << path;

    // The programs start in an empty directory, so a name table they use cannot come from the
    // working directory.
    TempDir work;
    RunOptions here;
    here.workingDirectory = work.Path();
    ProgramResult version = RunProgram(root.Path() + "/usr/bin/quillkit", {"--version"}, here);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quillkit 1.0\n");
    ProgramResult usage = RunProgram(root.Path() + "/usr/bin/tarvessa", {}, here);
    EXPECT_EQ(usage.status, 0);
    // rfind with position 0 can match at the very start alone, so this asks whether the output
    // begins with the usage line.
    EXPECT_EQ(usage.out.rfind("Usage:\n", 0), 0u) << usage.out;
    // Both find the installed table beside them.
    work.Write("M.WPM", MacroBuilder().Text("x").Words({0x8008, 0}).String());
    ProgramResult text = RunProgram(root.Path() + "/usr/bin/tarvessa", {"/iM.WPM", "/oM.TXT"}, here);
    EXPECT_EQ(text.status, 0) << text.err;
    ProgramResult converted = RunProgram(root.Path() + "/usr/bin/quillkit", {"convert", "M.WPM", "out"}, here);
    EXPECT_EQ(converted.status, 0) << converted.err;
    // Both programs must give the same text: tarvessa writes the file named by /o, convert writes
    // into out under the macro's name with .txt added.
    EXPECT_EQ(work.Read("out/M.WPM.txt"), work.Read("M.TXT"));

    ProgramResult removed = Dpkg({"-r", "quillkit"});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(fs::exists(root.Path() + "/usr/bin/quillkit"));
    EXPECT_FALSE(fs::exists(root.Path() + "/usr/lib/quillkit/tarvessa"));
}

TEST(BashCompletion, CompletesSubcommandsTheirOptionsAndValues) {
    struct Case {
        // The words go unquoted into a bash array, so shell quoting applies: '' stands for an
        // empty word, as when Tab is pressed after a blank.
        std::string words;   // the command line, the word being completed last
        std::string expected;
    };
    const Case cases[] = {
        {"quillkit con", "convert"},
        {"quillkit ''", "convert verify textconv find index graph site --help --version"},
        {"quillkit convert --ma", "--manifest"},
        {"quillkit verify --doc", "--document"},
        {"quillkit convert --to d", "document"},
        {"quillkit textconv --n", "--names"},
        {"quillkit find --co", "--count --color"},
        {"quillkit find --color a", "auto always"},
        {"quillkit index --format c", "csv"},
        {"quillkit graph --no", "--no-clusters"},
        {"quillkit site --ou", "--output"},
    };
    std::string file = std::string(QUILLKIT_SOURCE_DIR) + "/quillkit/quillkit.bash-completion";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // The script stands in for bash's own handling of Tab: it fills COMP_WORDS and COMP_CWORD,
        // calls the function and prints COMPREPLY joined by blanks. For "quillkit convert --to d"
        // the array has 4 words, so COMP_CWORD is 3 and points at "d".
        std::string script = "source '" + file + "'; COMP_WORDS=(" + c.words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _quillkit; echo \"${COMPREPLY[*]}\"";
        ProgramResult r = RunProgram("/bin/bash", {"-c", script});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected + "\n");
    }
}

}  // namespace
}  // namespace quillkit::testing
