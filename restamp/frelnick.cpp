#include "restamp/frelnick.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "common/binary_file.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/safe_output.h"
#include "common/wp_prefix.h"

namespace restamp {

using namespace quillkit;

namespace {

struct TargetRow {
    const char* letters;
    const char* versions[2];
    std::uint8_t stamps[2][3];   // productType, majorVersion, minorVersion per version
};

// Products in the order their letters are tried.
constexpr TargetRow kTargets[] = {
    {"WP", {"50", "51"}, {{1, 0, 0}, {1, 1, 1}}},
    {"PL", {"50", "51"}, {{9, 0, 0}, {9, 1, 1}}},
    {"DR", {"10", "11"}, {{15, 1, 1}, {15, 1, 1}}},
    {"ED", {"30", nullptr}, {{7, 1, 0}, {}}},
    {"SH", {"30", nullptr}, {{2, 1, 0}, {}}},
    {"LP", {"10", nullptr}, {{16, 2, 0}, {}}},
};

constexpr const char* kUsage[] = {
    "Usage:",
    "",
    " >Frelnik Infile Target",
    "",
    "          Infile  Filespec of WPCorp macro, including extension",
    "          Target  WPCorp product type to change macro to",
    "",
    "            Permissible Targets:",
    "            WP50, WP51, DR10, DR11, PL50, PL51, ED30, SH30, LP10",
    "",
    "         Frelnik alters the information on program and version",
    "         stored in the macro and renames the macro appropriately.",
    "         It does NOT make any other changes to the macro.",
    "",
};

// Copies the file from the current position to its end.
void CopyRest(BinaryFile& from, SafeOutput& to) {
    std::vector<char> block(64 * 1024);
    for (;;) {
        std::size_t n = from.Read(block.data(), block.size());
        if (n > 0) to.Write(block.data(), n);
        if (n < block.size()) break;
    }
}

// The prefix with the target's product and version.
std::array<std::uint8_t, kWpPrefixSize> Restamped(WpPrefix prefix, const TargetStamp& stamp) {
    prefix.productType = stamp.productType;
    prefix.majorVersion = stamp.majorVersion;
    prefix.minorVersion = stamp.minorVersion;
    return prefix.ToBytes();
}

// The macro went while this run waited for another run to finish with it.
std::string LostRaceMessage(const std::string& inFile) {
    return inFile + " was renamed or removed by another program while Frelnick waited for it";
}

}  // namespace

std::optional<TargetStamp> LookUpTarget(const std::string& target) {
    std::string code = target.substr(0, 4);
    if (code.size() < 4) return std::nullopt;
    std::string letters = UpperAsciiText(code.substr(0, 2));
    std::string digits = code.substr(2, 2);
    for (const TargetRow& row : kTargets) {
        if (letters != row.letters) continue;
        for (int v = 0; v < 2; ++v) {
            if (row.versions[v] && digits == row.versions[v]) {
                const auto* s = row.stamps[v];
                return TargetStamp{s[0], s[1], s[2], letters + "M"};
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

int Run(const Args& args) {
    ShowBanner("FRELNIK Version 1.0a", "2026");
    if (args.size() != 2) {
        for (const char* line : kUsage) StdOut() << line << "\n";
        return 0;
    }

    const std::string inFile = UpperFileName(args[0]);
    auto stamp = LookUpTarget(args[1]);
    if (!stamp) FatalError("Invalid target name");

    const std::string newName = ReplaceExtension(inFile, stamp->extension);
    const bool renaming = stamp->extension != ExtensionOf(inFile);
    // Messages show the upper-cased name, but the file is looked for under the name as
    // typed: of a.wpm and A.WPM side by side, "a.wpm" names the first.
    auto onDisk = FindExisting(args[0]);
    // Any entry of the new name beside the macro, in any letter case, would stand in the
    // way of the rename.
    if (renaming && FindExisting(onDisk ? ReplaceExtension(*onDisk, stamp->extension) : newName))
        FatalError(newName + " already exists -- cannot create it");

    // The macro stays locked from here to the end of the run: a second run on it waits,
    // and then finds it as this run left it (or gone under a new name).
    UpdateRefusal refusal = UpdateRefusal::None;
    const std::string macroPath = onDisk ? *onDisk : NativeSeparators(args[0]);
    auto file = OpenForUpdate(macroPath, &refusal);
    if (!file) {
        if (refusal == UpdateRefusal::InUse) FatalError(InUseMessage(inFile));
        if (refusal == UpdateRefusal::Vanished) FatalError(LostRaceMessage(inFile));
        FatalError("Unable to find or open " + inFile, errno);
    }

    WpPrefix prefix;
    switch (TestMacro(*file, prefix)) {
        case MacroTest::NotMacro: FatalError(inFile + " is not a WPCorp macro");
        case MacroTest::Damaged: FatalError(DamagedMacroMessage(inFile, prefix, file->Size()));
        case MacroTest::Encrypted:   // its prefix alone changes: the cipher text stays as it is
        case MacroTest::Macro: break;
    }
    const auto bytes = Restamped(prefix, *stamp);

    if (!renaming) {
        // The name stays: the sixteen bytes of the prefix are written in place with one
        // write, and the file keeps its links, owner and mode.
        file->Seek(0);
        file->Write(bytes.data(), bytes.size());
        if (::fsync(file->Descriptor()) != 0) RuntimeErrorFromErrno();
        file->Close();
        return 0;
    }

    // A new name: the restamped copy is written beside the macro and given the new name
    // only when it is whole and on disk, without replacing anything; then the old name
    // goes. Until the copy has its name the macro is untouched under its old name.
    // The base name keeps its letter case on disk; only the extension is new.
    const std::string target = ReplaceExtension(macroPath, stamp->extension);
    // The new name is looked for, in any letter case, and taken under a lock on the
    // directory: of two runs that would give two macros one new name (V.WPM and v.wpm
    // both restamped as DR10), the second finds the first one's file.
    DirectoryLock directoryLock(DirectoryPart(target));
    if (directoryLock.TimedOut()) FatalError(InUseMessage(newName));
    if (FindExisting(target)) FatalError(newName + " already exists -- cannot create it");
    SafeOutput copy;
    if (!copy.Create(target)) FatalError("Unable to create " + newName, errno);
    struct stat original;
    if (::fstat(file->Descriptor(), &original) != 0) RuntimeErrorFromErrno();
    copy.KeepAttributesOf(original);
    copy.Write(bytes.data(), bytes.size());
    CopyRest(*file, copy);
    if (!copy.CommitWithoutReplacing()) FatalError(newName + " already exists -- cannot create it");
    if (::unlink(macroPath.c_str()) != 0) {
        // The old name cannot go (a directory where only a file's owner may remove it):
        // the copy is taken back, so the macro stays as it was.
        int saved = errno;
        ::unlink(target.c_str());
        RuntimeError(saved);
    }
    // Only now that the old name is gone may a run waiting for the macro go on: it
    // finds that its macro went.
    file->Close();
    return 0;
}

}  // namespace restamp
