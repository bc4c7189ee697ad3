#include "calls/dunmorex.h"

#include "common/big_buffer.h"
#include "common/dos_names.h"
#include "common/file_walk.h"

namespace calls {

using namespace quillkit;

namespace {

constexpr const char* kUsage[] = {
    "Usage: Dunmorex MacFileSpec [ShellMacroDir]",
    "",
    "          lists chained and nested macros in a macro and",
    "            shell macro calls; then does the same for those it finds",
    "",
    "          MacFileSpec: file specification (with drive, path if",
    "           needed) of macros to search.  May include wildcards",
    "            Extension defaults to wpm",
    "          ShellMacroDir: directory for shell macros.  Use only if",
    "            shell macros not in MacFileSpec directory",
    "          Output to standard output.  May be piped or redirected",
    "            Only first 65518 bytes of macro body searched",
};

// A walk that found no (more) files ended well; any other code is a problem.
bool WalkEndedWell(std::uint8_t result) { return result == 0 || result == kWalkNoMoreFiles; }

}  // namespace

MacFileSpec BuildMacFileSpec(const std::string& typed, const std::string& shellMacroDir) {
    MacFileSpec spec;
    spec.pattern = FullName(typed);
    if (!HasExtension(spec.pattern)) spec.pattern += ".WPM";
    spec.places.directory = DirectoryPart(spec.pattern);
    spec.places.callExtension = ExtensionOf(spec.pattern);
    if (shellMacroDir.empty()) {
        spec.places.shellDirectory = spec.places.directory;
    } else {
        spec.places.shellDirectory = FullName(shellMacroDir);
        if (!IsSeparator(spec.places.shellDirectory.back())) spec.places.shellDirectory += '/';
    }
    return spec;
}

std::vector<MacFileSpec> ReadCommandLine(const Args& args) {
    std::vector<MacFileSpec> specs;
    if (args.size() >= 2 && FileExists(args[1])) {
        for (const std::string& typed : args) specs.push_back(BuildMacFileSpec(typed, ""));
    } else if (!args.empty()) {
        specs.push_back(BuildMacFileSpec(args[0], args.size() >= 2 ? args[1] : ""));
    }
    return specs;
}

int Run(const Args& args) {
    ShowBanner("Dunmorex Version 1.0", "2026");
    if (args.empty()) {
        for (const char* line : kUsage) StdOut() << line << '\n';
        return 0;
    }
    const std::vector<MacFileSpec> specs = ReadCommandLine(args);

    std::vector<std::uint8_t> body;
    if (!TakeBuffer(body, kBodyBufferSize)) {
        StdOut() << "Not enough memory\n";
        return 1;
    }
    CallLister lister(StdOut(), body);
    bool wellEnded = true;
    for (const MacFileSpec& spec : specs) {
        const std::uint8_t result = WalkFiles(spec.pattern, kAttrReadOnly, [&](const FileMatch& match, const std::string& directoryPart) {
            lister.ListTree(directoryPart, match.name, spec.places);
        });
        wellEnded = wellEnded && WalkEndedWell(result);
    }
    StdOut().flush();
    if (!wellEnded) FatalError("Some problem with the files");
    Console() << "DONE\n";
    return 0;
}

}  // namespace calls
