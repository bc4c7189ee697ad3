/*
 * Checks how option words become calls of a tool's handler, from a configuration file as well as
 * from the command line. ReadOptions settles on one configuration file, applies its lines and then
 * applies the arguments; a C option only names a file and does not reach the handler. The tests
 * put small files in a temporary directory, let a handler collect the calls and compare them in
 * order. Failures are compared by the full text that FatalMessageOf returns. The later tests take
 * the value parsers on their own: the space character, file names and required names.
 */
#include "support/fatal_message.h"
#include "common/options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// A tool with the converter's letters that records every option it is handed.
struct RecordingTool {
    std::vector<std::string> applied;   // "letter=value"
    bool usageWritten = false;

    // Both callbacks capture this, so the tool must stay alive and in place for as long as a table
    // made from it is in use.
    OptionTable Table(const std::string& configName = "TARVESSA.CFG") {
        OptionTable table;
        table.configFileName = configName;
        // C is not among the letters, yet "/c" is accepted: it is dealt with before the letters
        // matter and is not recorded.
        table.letters = "IOWMASND";
        table.handler = [this](const Option& option) {
            applied.push_back(std::string(1, option.letter) + "=" + option.value);
        };
        table.usage = [this] { usageWritten = true; };
        return table;
    }
};

// The configuration file is there on purpose: with no arguments ReadOptions calls usage and
// returns false, and a recorded option would mean that the file had been read first.
TEST(ReadOptions, EmptyCommandLineWritesUsageAndReadsNothing) {
    TempDir dir;
    dir.Write("TARVESSA.CFG", "/ifromcfg\r\n");
    RecordingTool tool;
    EXPECT_FALSE(ReadOptions({}, tool.Table(), dir.Path()));
    EXPECT_TRUE(tool.usageWritten);
    EXPECT_TRUE(tool.applied.empty());
}

TEST(ReadOptions, ConfigurationLinesComeFirstAndTheCommandLineWins) {
    TempDir dir;
    // Blank lines and lines of spaces are skipped; blanks around an option are removed;
    // a "C" line is taken and does nothing; CR LF and LF both end lines; Ctrl-Z ends the
    // text; an editor's byte-order mark is dropped.
    dir.Write("tarvessa.cfg", "\xEF\xBB\xBF/mc:\\wp51\\wp.mrs\r\n   \r\n\r\n   /n   \r\n/cother.cfg\n-Ifromcfg\r\n\x1A/dafter\r\n");
    RecordingTool tool;
    ASSERT_TRUE(ReadOptions({"/ifromcmd", "-oout.txt"}, tool.Table(), dir.Path()));
    EXPECT_FALSE(tool.usageWritten);
    const std::vector<std::string> expected = {"M=c:\\wp51\\wp.mrs", "N=", "I=fromcfg", "I=fromcmd", "O=out.txt"};
    EXPECT_EQ(tool.applied, expected);
}

TEST(ReadOptions, LastConfigurationParameterNamesTheFileAsTyped) {
    TempDir dir;
    dir.Write("TARVESSA.CFG", "/idefault\r\n");
    dir.Write("first.cfg", "/ifirst\r\n");
    dir.Write("Second.Cfg", "/isecond\r\n");
    RecordingTool tool;
    // The second character decides, whatever the first: -C works like /c.
    ReadOptions({"/c" + (dir / "first.cfg"), "-C" + (dir / "SECOND.CFG"), "/n"}, tool.Table(), dir.Path());
    // Only one file is read: SECOND.CFG, from the last C parameter, matches Second.Cfg despite the
    // letter case, and neither first.cfg nor the default adds an entry.
    const std::vector<std::string> expected = {"I=second", "N="};
    EXPECT_EQ(tool.applied, expected);
    // Without a C parameter the name falls back to the table's configFileName in the given
    // directory.
    EXPECT_EQ(ConfigFileFor({"/n"}, tool.Table(), dir.Path()), dir / "TARVESSA.CFG");
}

TEST(ReadOptions, MissingDefaultConfigurationIsPassedOverAndAnEmptyNameReadsNone) {
    TempDir dir;
    dir.Write("TARVESSA.CFG", "/ifromcfg\r\n");
    RecordingTool tool;
    ReadOptions({"/c", "/n"}, tool.Table(), dir.Path());   // an empty name reads nothing
    TempDir empty;
    ReadOptions({"/d"}, tool.Table(), empty.Path());
    // One tool serves both calls, so N= comes from the first and D= from the second. I=fromcfg
    // here would show that the bare /c had fallen back to the default file.
    const std::vector<std::string> expected = {"N=", "D="};
    EXPECT_EQ(tool.applied, expected);
}

TEST(ReadOptions, ADefaultConfigurationThatIsNoFileIsPassedOver) {
    TempDir dir;
    mkdir((dir / "TARVESSA.CFG").c_str(), 0755);
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // here does, so a plain open would hang the test instead of failing it.
    mkfifo((dir / "PELLOC.CFG").c_str(), 0644);
    for (const char* configName : {"TARVESSA.CFG", "pelloc.cfg"}) {
        RecordingTool tool;
        ReadOptions({"/n"}, tool.Table(configName), dir.Path());
        EXPECT_EQ(tool.applied, std::vector<std::string>{"N="}) << configName;
    }
}

TEST(ReadOptions, ANamedConfigurationThatIsNoFileIsReported) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0755);
    mkfifo((dir / "fifo").c_str(), 0644);
    // No entry at all, a directory and a FIFO share one message, which ends in the path as given
    // after -C.
    for (const std::string& name : {dir / "missing.cfg", dir / "sub", dir / "fifo"}) {
        RecordingTool tool;
        EXPECT_EQ(FatalMessageOf([&] { ReadOptions({"/ix", "-C" + name}, tool.Table(), dir.Path()); }),
                  "Cannot find or open configuration file " + name);
        // /ix stands before the -C parameter, but the file is read before the arguments are
        // applied, so a failure there leaves the handler uncalled.
        EXPECT_TRUE(tool.applied.empty());
    }
}

TEST(ReadOptions, LongLinesAndOptionsAreCutInTheirMessages) {
    TempDir dir;
    // The rest of a line over 255 characters is skipped: blanks there change nothing.
    dir.Write("spaces.cfg", "/mwp.mrs" + std::string(100000, ' ') + "x\r\n/n\r\n");
    dir.Write("bad.cfg", std::string(100000, 'b') + "\r\n");
    RecordingTool tool;
    ReadOptions({"/c" + (dir / "spaces.cfg")}, tool.Table(), dir.Path());
    // Of the first line only "/mwp.mrs" and 247 blanks fit in the 255 characters, and the blanks
    // are then trimmed. The x lies beyond the cut and is dropped, while /n is still read as a line
    // of its own.
    EXPECT_EQ(tool.applied, (std::vector<std::string>{"M=wp.mrs", "N="}));
    const std::string prefix = "Error in command line or CFG file: ";
    EXPECT_EQ(FatalMessageOf([&] { ReadOptions({"/c" + (dir / "bad.cfg")}, tool.Table(), dir.Path()); }),
              prefix + std::string(255, 'b'));
    // The slash and the letter count towards the 255 characters, so the message shows /q and 253
    // times the letter o.
    const std::string longOption = "/q" + std::string(100000, 'o');
    EXPECT_EQ(FatalMessageOf([&] { ReadOptions({longOption}, tool.Table(), dir.Path()); }),
              prefix + longOption.substr(0, 255));
}

TEST(ReadOptions, XcfooReadsFooThenFailsOnTheParameterItself) {
    TempDir dir;
    dir.Write("foo", "/ifromfoo\r\n");
    RecordingTool tool;
    // The two checks come at different times. The search for a configuration name looks at the
    // second character, so foo is read and applied; the first character is checked when the
    // parameter itself is applied, and x is neither - nor /.
    const std::string parameter = "xc" + (dir / "foo");
    EXPECT_EQ(FatalMessageOf([&] { ReadOptions({parameter}, tool.Table(), dir.Path()); }),
              "Error in command line or CFG file: " + parameter);
    EXPECT_EQ(tool.applied, std::vector<std::string>{"I=fromfoo"});
}

TEST(ReadOptions, BadConfigurationLineIsNamedAsItStandsAfterTrimming) {
    TempDir dir;
    dir.Write("TARVESSA.CFG", "/n\r\n   macro.wpm  \r\n");
    RecordingTool tool;
    EXPECT_EQ(FatalMessageOf([&] { ReadOptions({"/ix"}, tool.Table(), dir.Path()); }),
              "Error in command line or CFG file: macro.wpm");
    // Lines are applied one by one, so N= stands although the next line stops the run, and /ix is
    // never reached.
    EXPECT_EQ(tool.applied, std::vector<std::string>{"N="});
}

TEST(ReadConfigFile, ExistingButUnreadableFileIsARuntimeError) {
    TempDir dir;
    dir.Write("TARVESSA.CFG", "/n\r\n");
    // The child runs as another user and must still reach the file through its directory. A
    // directory closed to it would also give EACCES, and the test would pass without trying the
    // file's own mode.
    dir.OpenToAll();
    ASSERT_EQ(chmod((dir / "TARVESSA.CFG").c_str(), 0), 0);
    // Read in a child that has given up root, so the file's mode is obeyed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Leaving through _exit keeps the child from running the test framework's exit work and the
    // destructors of its copies of dir and tool. The status tells the outcomes apart: 98 for no
    // change of user, 97 for another exception, 0 for none, otherwise the code of the RuntimeStop.
    if (child == 0) {
        if (!DropToUnprivilegedUser()) _exit(98);
        RecordingTool tool;
        try {
            ReadConfigFile(dir / "tarvessa.cfg", tool.Table());
        } catch (const RuntimeStop& stop) {
            _exit(stop.code);
        } catch (...) {
            _exit(97);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EACCES);
}

TEST(ApplyOption, ChecksFirstCharacterAndLetter) {
    RecordingTool tool;
    OptionTable table = tool.Table();
    ApplyOption("-Ifoo", table);
    ApplyOption("/ifoo", table);
    ApplyOption("/c", table);
    // -I and /i arrive with the same upper-case letter, and /c adds no entry.
    EXPECT_EQ(tool.applied, (std::vector<std::string>{"I=foo", "I=foo"}));
    // The bad options have no prefix, no letter after it, a letter the table lacks, or a first
    // character that is not a prefix. For the empty string the message ends right after the colon
    // and blank.
    for (const std::string bad : {"n", "/", "-", "", "/x", "/zfile", "\\ifoo", "+i"})
        EXPECT_EQ(FatalMessageOf([&] { ApplyOption(bad, table); }), "Error in command line or CFG file: " + bad)
            << bad;
}

struct SpaceCharCase {
    const char* option;
    // Zero is a real result, from \0, so the mark for an error has to lie outside 0 to 255.
    int expected;   // -1: the option error
};

// No value means a blank, and a single character means its own code, a lone backslash included. A
// backslash with digits is a decimal number up to 255: \007 gives 7, \250 gives 0xFA, and \256 is
// refused. Blanks after the number are dropped, but one between backslash and digits is an error.
TEST(ParseSpaceChar, ValueRules) {
    const SpaceCharCase cases[] = {
        {"/s", 32},       {"-S", 32},       {"/s#", '#'},     {"/s\\250", 0xFA}, {"/s\\32", 32},
        {"/s\\0", 0},     {"/s\\255", 255}, {"/s\\32 ", 32},  {"/s\\", '\\'},    {"/s\\007", 7},
        {"/s\xFA", 0xFA}, {"/s ", 32},      {"/s\\255   ", 255},
        {"/s\\256", -1},  {"/s\\300", -1},  {"/sab", -1},     {"/s\\1000", -1},  {"/s\\-1", -1},
        {"/s\\ 3", -1},   {"/s\\x", -1},    {"/s  ", -1},
    };
    for (const SpaceCharCase& c : cases) {
        if (c.expected < 0) {
            EXPECT_EQ(FatalMessageOf([&] { ParseSpaceChar(c.option); }),
                      std::string("Error in command line or CFG file: ") + c.option)
                << c.option;
        } else {
            EXPECT_EQ(ParseSpaceChar(c.option), c.expected) << c.option;
        }
    }
}

TEST(ParseSpaceChar, UnicodeCharacterOnUtf8CommandLine) {
    // Copied, because a later setlocale call may overwrite the string that this one returns.
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    // In this locale the two bytes are one character, and the result is its code in the PC
    // character set, not either of the bytes.
    EXPECT_EQ(ParseSpaceChar("/s\xC2\xB7"), 0xFA);   // U+00B7, the middle dot
    EXPECT_EQ(FatalMessageOf([] { ParseSpaceChar("/s\xE2\x82\xAC"); }),   // the euro sign has no form
              "Error in command line or CFG file: /s\xE2\x82\xAC");
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // same two bytes are then refused, which shows that the locale in force at the call decides.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(FatalMessageOf([] { ParseSpaceChar("/s\xC2\xB7"); }), "Error in command line or CFG file: /s\xC2\xB7");
}

struct FileNameCase {
    const char* value;
    const char* extension;
    bool upperCase;
    const char* expected;
};

TEST(FileNameValue, DefaultExtensionOnlyWithoutPeriodInLastComponent) {
    const FileNameCase cases[] = {
        {"WP", "MRS", false, "WP.MRS"},
        {"wp", "MRS", false, "wp.MRS"},
        {"wp", "MRS", true, "WP.MRS"},
        {"c:\\wp51\\wp.mrs", "MRS", false, "c:\\wp51\\wp.mrs"},
        {"my.dir\\wp", "MRS", false, "my.dir\\wp.MRS"},
        {"my.dir/wp", "MRQ", false, "my.dir/wp.MRQ"},
        {"wp.", "MRS", false, "wp."},
        {"", "WPM", true, ""},
    };
    for (const FileNameCase& c : cases)
        EXPECT_EQ(FileNameValue(c.value, c.extension, c.upperCase), c.expected) << c.value;
}

TEST(FileNameValue, AConfigurationFileNamesTheFilesBesideIt) {
    // The current directory (the tests' own) holds none of these names.
    TempDir dir;
    dir.Write("TARVESSA.CFG", "/mbeside\r\n/aother/none\r\n/ibeside.mrs\r\n");
    dir.Write("BESIDE.MRS", "names");
    std::vector<std::string> names;
    OptionTable table;
    table.configFileName = "TARVESSA.CFG";
    table.letters = "IMA";
    // Names are collected in the order of the calls, three from the file and then the command
    // line's. The lookup uses the name with its extension: beside becomes beside.MRS, which
    // matches BESIDE.MRS.
    table.handler = [&names](const Option& option) { names.push_back(FileNameValue(option.value, "MRS")); };
    ASSERT_TRUE(ReadOptions({"/mbeside"}, table, dir.Path()));
    // Found beside the file, whatever its case; a name found nowhere stays as written,
    // and so does the same name typed on the command line.
    const std::vector<std::string> expected = {dir / "BESIDE.MRS", "other/none.MRS", dir / "BESIDE.MRS", "beside.MRS"};
    EXPECT_EQ(names, expected);
}

TEST(RequireName, NamesWhatIsMissing) {
    // The label goes into the message as given, so it can also name a choice of two kinds.
    EXPECT_EQ(FatalMessageOf([] { RequireName("Input"); }), "No Input Name specified");
    EXPECT_EQ(FatalMessageOf([] { RequireName("MRS or MRQ"); }), "No MRS or MRQ Name specified");
}

}  // namespace
}  // namespace quillkit::testing
