// Writes the seed corpora of the fuzz targets, each input made by the test builders:
// fuzz_seeds DIRECTORY makes DIRECTORY/<target>/ for every target.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/document_builder.h"
#include "support/macro_builder.h"
#include "support/name_file_builder.h"

using namespace quillkit::testing;

namespace {

// Set once in main, before the first call to Seed, which builds each path from it.
std::string gRoot;

// A target's folder is made by its first seed; for later seeds mkdir fails on the existing folder
// and the write goes ahead. Opening the stream truncates, so numbers must differ within a target
// or the later seed replaces the earlier one.
void Seed(const std::string& target, int number, const std::string& bytes) {
    std::string dir = gRoot + "/" + target;
    ::mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/seed-" + std::to_string(number), std::ios::binary) << bytes;
}

// Order counts here: a macro's position becomes its seed number and, for frelnick_fuzz, the
// input's first byte, which picks the restamp target. The first macro is paired with WP50 and the
// seventh with ED30, so one inserted in the middle shifts the pairings after it.
std::vector<std::string> Macros() {
    return {
        MacroBuilder().Words({0xFC01, '1', 0xFC3A, 'a', 'b', 0xFC3A, 0x8008, 0xFF05, 0xFE41}).String(),
        MacroBuilder().Description("").Words({0x0002, 0xFC0B, 'x', 0xFC3A, 0x8062, 0x8010}).String(),
        MacroBuilder().Description(std::string(300, 'd')).Text("Hello, world").Trailing("\x01").String(),
        MacroBuilder().BodyOffset(12).Words({0xFC01, '2', 0xFC3A, 'z', 0xFC3A}).String(),
        MacroBuilder().DescriptionPacket(0xFFFFFFFF, 0x7FFFFFFF).BodyOffset(0x10000).String(),
        MacroBuilder().Product(9, 1, 1).Words({0x0002}).String(),
        MacroBuilder().FileType(10).Text("not a macro").String(),
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIRECTORY\n");
        return 2;
    }
    gRoot = argv[1];
    ::mkdir(gRoot.c_str(), 0755);
    const std::vector<std::string> macros = Macros();
    int n = 0;
    for (const std::string& macro : macros) {
        Seed("macro_file_fuzz", n, macro);
        Seed("macro_document_fuzz", n, macro);
        Seed("quellim_macro_fuzz", n, std::string("\x05\x0a") + macro);
        // Adding 100 keeps this second set from overwriting the seeds just written under the same
        // target.
        Seed("quellim_macro_fuzz", 100 + n, std::string("\xff\x6e") + macro);
        // The count-and-character constructor keeps the byte when n is 0, where a "\0" literal
        // would convert to an empty string.
        Seed("frelnick_fuzz", n, std::string(1, static_cast<char>(n)) + macro);
        ++n;
    }
    // 50 lies beyond the numbers the loop above has used for this target.
    Seed("macro_document_fuzz", 50,
         DocumentBuilder().Text("File           demo").HardReturn().BoldOn().Text("{Home}").BoldOff().String());

    const std::string mrs = MrsBuilder().Commands({"INVALID", "ASSIGN", ";"}).Keys80({"Compose", "Home"})
                                .Keys81({"Shft F1"}).Keys82({"Alt F1", "Alt F2"}).String();
    const std::string mrsShort = MrsBuilder().Lists(3).Commands({"ASSIGN"}).ClaimedCounts(40, 2).CutTo(90).String();
    const std::string mrq = MrqBuilder().Counts(2, 1, 1, 0).Record("ASSIGN", 0xFC01).Record("INVALID", 0xFC00)
                                .Record("Home", 0x8008).Record("VAR ", 0xFF00).Record("Shft F1", 0x8100).String();
    // The literal is split after \x03 because A and B are hex digits and would otherwise join the
    // escape.
    const std::string mrqShort = MrqBuilder().Counts(5, 5).Record("ASSIGN", 0xFC01).Trailing("\x03" "AB").String();
    // Each value is written as the input's first byte, and its lowest bit also picks the table: 7
    // puts byte 7 before mrq in seed-7 and before mrqShort in seed-107, while 6 does the same with
    // the mrs pair.
    for (int switches = 0; switches < 16; ++switches) {
        const std::string head(1, static_cast<char>(switches & 1 ? switches : switches & ~1));
        Seed("name_table_fuzz", switches, head + (switches & 1 ? mrq : mrs));
        Seed("name_table_fuzz", 100 + switches, head + (switches & 1 ? mrqShort : mrsShort));
    }

    Seed("options_fuzz", 0, "\x02/iin.wpm\n-Oout.txt\n/mwp.mrs\r\n  /n  \r\n\r\n/s\\35\r\n");
    Seed("options_fuzz", 1, "\x03/c\n/d\n/s#\n\xEF\xBB\xBF/aNAMES\r\n/w\x1A/x\r\n");
    Seed("options_fuzz", 2, "\x01/c!\n/ix\r\n");
    Seed("options_fuzz", 3, "\x01xcfoo\n" + std::string(300, 'y') + "\r\n");
    Seed("options_fuzz", 4, "\x01/s\xc3\xba\n/s\\256\r\n");

    Seed("quellim_command_fuzz", 0, "A B -0x\r\nA.MAC C -0\"q w\" -1'it\"s' /2 value\r\n\x1A" "after\r\n");
    Seed("quellim_command_fuzz", 1, "\"my mac\" 'out put' -9" + std::string(150, 'v') + "\n" + std::string(400, 'l') + "\n");
    Seed("quellim_command_fuzz", 2, "A B x\r\n\r\n   \t \r\nA B -3~\r\n'unclosed");

    const std::string marker = "QKCLONE01";
    std::string program(5000, '\0');
    program.replace(100, marker.size(), marker);
    program.replace(4000, marker.size(), marker);
    Seed("clone_fuzz", 0, std::string("\x05\x00", 2) + marker + program);
    // Cutting at 4005 leaves only QKCLO, five of the marker's nine characters, at the end of the
    // input.
    Seed("clone_fuzz", 1, std::string("\x3f\x1f", 2) + marker + program.substr(0, 4005));
    // Eight matching characters are followed by a Q that starts a full marker, so a scan that
    // skips past the failed match would miss it; the last two markers touch.
    Seed("clone_fuzz", 2, std::string("\x00\x00", 2) + marker + "QKCLONE0QKCLONE01QKCLONE01");
    // Texts cut at "|": quotes, backslashes, control characters, UTF-8 and bytes that are not.
    Seed("index_json_fuzz", 0, "|m.wpm|top|WordPerfect|A \"memo\"|COUNT|{Home}|SUB|a\\b\x01\x7f");
    // The leading zero byte is the cut, which leaves five texts: valid UTF-8, two bytes that never
    // occur in UTF-8, an encoded surrogate, a three-byte sequence missing its last byte, and
    // control characters.
    const char kCut[] = "\x00" "caf\xc3\xa9\x00\xff\xfe\x00\xed\xa0\x80\x00\xe2\x82\x00\t\n";
    // The explicit length carries the zero bytes inside the array; subtracting 1 drops just the
    // terminator.
    Seed("index_json_fuzz", 1, std::string(kCut, sizeof kCut - 1));

    // index_macro_fuzz: a flag byte, then the body's words: an assignment, a label gone to
    // and one defined, a case list, a chain, typed runs longer than a name holds.
    Seed("index_macro_fuzz", 0,
         std::string(1, '\0') + WordBytes({0xFC01, 't', 'o', 't', 'a', 'l', '~', '1', '~', 0x000A, 0xFC14, 'e', 'n',
                                              'd', '~', 0xFC16, 'e', 'n', 'd', '~', 0xFC07, 'x', '~', '1', '~', 'a',
                                              '~', '~', 0xFC09, 'n', 'e', 'x', 't', '~', 0xFF03, 0x8008}));
    Seed("index_macro_fuzz", 1,
         std::string(1, '\1') + WordBytes({0xFC01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                              'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '~', 0x0085,
                                              'q', 0x0009, 'r', 0x000D}));

    // find_prefilter_fuzz: flags, the pattern's length, the pattern, where its words go,
    // the body (see the target).
    const std::string body = WordBytes({'x', 0x8008, 'y', 0x0000, 'a', 'b', 0x0020, 0x0085, 0x000A, 0xFC01});
    // The explicit lengths here must match the bytes written, as zero bytes may be among them:
    // flags, length, six letters and place make 9. Place 1 puts the words of needle after the
    // body's first word.
    Seed("find_prefilter_fuzz", 0, std::string("\x04\x06needle\x01", 9) + body);
    Seed("find_prefilter_fuzz", 1, std::string("\x00\x03ome\x00", 6) + body);
    // Flags 12 are 4 and 8 together: the word for Home, then a and a word without text, go in
    // before the body's fourth word.
    Seed("find_prefilter_fuzz", 2, std::string("\x0c\x07{Home}a\x03", 10) + body);
    // No words are put in here, since the body already holds a and b side by side.
    Seed("find_prefilter_fuzz", 3, std::string("\x00\x02" "ab\x00", 5) + body);
    Seed("find_prefilter_fuzz", 4, std::string("\x04\x04" "a\xC2\xB7" "b\x02", 7) + body);
    return 0;
}
