// What the converter refuses to read, and the reasons and places its messages give.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "cli/tarvessa_test_util.h"
#include "support/document_builder.h"
#include "support/macro_builder.h"

namespace quillkit::testing {
namespace {

// The message line(s) after the banner.
std::string MessageOf(const ProgramResult& r) {
    auto end = r.err.find("\n\n");
    return end == std::string::npos ? r.err : r.err.substr(end + 2);
}

TEST(TarvessaInputCheck, InputsItCannotReadAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Case kCases[] = {
        {"six.wp", DocumentBuilder().Version(2, 1).Text("R").String(),
         "Input file (six.wp) is a document of a later WordPerfect version (file format 2.1): "
         "save it as a WordPerfect 5 document first"},
        {"crypt.wp", DocumentBuilder().EncryptionKey(0x9C21).Text("\x17\x93").String(),
         "Input file (crypt.wp) is password-protected: save it without a password first"},
        {"crypt.wpm", MacroBuilder().EncryptionKey(0x0001).Words({0x8008}).String(),
         "Input file (crypt.wpm) is password-protected: save it without a password first"},
        // A file of another kind (here a name table) is no macro, whatever its version.
        {"names.mrs", MacroBuilder().FileType(25).String(),
         "Input file (names.mrs) is neither a macro nor a WordPerfect 5 document (file type 25)"},
        {"other.wp", MacroBuilder().FileType(2).String(),
         "Input file (other.wp) is neither a macro nor a WordPerfect 5 document (file type 2)"},
        {"short.wpm", MacroBuilder().String().substr(0, 10), "Input file (short.wpm) is too short for a WordPerfect file"},
        {"magic.wpm", "\xFFWPC", "Input file (magic.wpm) is too short for a WordPerfect file"},
        {"be.txt", std::string("\xFE\xFF\0{\0H", 6), "Input file (be.txt) is UTF-16 text: save it as code page 437 text first"},
        {"le.txt", std::string("\xFF\xFE{\0H\0", 6), "Input file (le.txt) is UTF-16 text: save it as code page 437 text first"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write(c.name, c.bytes);
        ProgramResult r = Tarvessa(dir, {std::string("/i") + c.name, "/oout"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(MessageOf(r), c.message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.List(), std::vector<std::string>{c.name});
    }
}

TEST(TarvessaInputCheck, TextsThatOnlyLookAlikeAreStillRead) {
    // Three bytes of the magic, or one byte of a byte-order mark, begin an ordinary text.
    for (const std::string& text : {std::string("\xFFWP"), std::string("\xFE" "a"), std::string("\xFF")}) {
        TempDir dir;
        dir.Write("in.txt", text);
        ProgramResult r = Tarvessa(dir, {"/iin.txt", "/oout.wpm"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dir.Exists("out.wpm"));
    }
}

TEST(TarvessaInputCheck, DocumentWarningsNameTheLine) {
    // Lines end at hard returns and hard pages; a soft return only wraps a line.
    TempDir dir;
    dir.Write("in.wp", DocumentBuilder()
                           .Text("File           M").HardReturn()
                           .Text("Description    Demo").HardReturn().HardReturn()
                           .Text("a").Raw("\x0D").Text("b").HardReturn()
                           .Text("c").Raw("\x0C").Text("{Bogus}")
                           .String());
    ProgramResult r = Tarvessa(dir, {"/iin.wp", "/oout.wpm"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Warning: {Bogus} not recognized. Treating as text\n  at line 6\n");
}

TEST(TarvessaInputCheck, AFullDiskGivesTheSystemsReason) {
    // Written directly to a device that is always full: the write fails.
    TempDir dir;
    dir.Write("in.txt", "x");
    ProgramResult direct = Tarvessa(dir, {"/iin.txt", "/o/dev/full"});
    EXPECT_EQ(direct.status, 28);
    EXPECT_EQ(MessageOf(direct), "Runtime error 28: No space left on device\n");

    // A file system without a free inode: the output cannot even be created.
    const std::string mount = dir / "full";
    ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
    if (!RunningAsRoot() || std::system(("mount -t tmpfs -o size=64k,nr_inodes=1 tmpfs " + mount + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs a tmpfs mount (root)";
    ProgramResult created = Tarvessa(dir, {"/iin.txt", "/ofull/out.wpm"});
    std::system(("umount " + mount).c_str());
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(MessageOf(created), "Unable to create full/out.wpm\n  (No space left on device)\n");
}

}  // namespace
}  // namespace quillkit::testing
