#include "quillkit/macro_source.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/tool_frame.h"
#include "converter/macro_to_text.h"
#include "converter/text_to_macro.h"
#include "quillkit/kept_until_exit.h"
#include "quillkit/memory_file.h"

namespace quillkit_cli {

using namespace quillkit;

Archive CollectMacroFiles(const std::vector<std::string>& sources, const ArchiveOptions& options) {
    return CollectArchive(sources, options, [](const ArchiveEntry&) { return true; });
}

namespace {

// Files found are handed to the list this many at a time.
constexpr std::size_t kHandedAtOnce = 32;
// The files of a folder handed as its listing gives them, before it is sorted.
constexpr std::size_t kEarlyPerFolder = 16384;

// The place of each entry of a list in the order of the list, or nothing when every
// entry came in its place.
std::vector<std::size_t> PlacesOf(const GrowingList<ArchiveEntry>& found) {
    const std::size_t count = found.Known();
    bool early = false;
    for (std::size_t i = 0; i < count && !early; ++i) early = found.At(i).early;
    if (!early) return {};
    std::vector<const ArchiveEntry*> entries(count);
    for (std::size_t i = 0; i < count; ++i) entries[i] = &found.At(i);
    std::vector<std::size_t> byOrder(count);
    for (std::size_t i = 0; i < count; ++i) byOrder[i] = i;
    // A file named twice keeps the order in which it came.
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&](std::size_t a, std::size_t b) { return ComesBefore(*entries[a], *entries[b]); });
    std::vector<std::size_t> places(count);
    for (std::size_t k = 0; k < count; ++k) places[byOrder[k]] = k;
    return places;
}

}  // namespace

MacroFileWalk::MacroFileWalk(const std::vector<std::string>& sources, ArchiveOptions options,
                             std::function<void(std::size_t files, const std::vector<std::size_t>& places)> placed)
    : found_(MadeUntilExit<GrowingList<ArchiveEntry>>()) {
    thread_ = OwnStackThread([this, sources, options = std::move(options), placed = std::move(placed)]() mutable {
        try {
            std::vector<ArchiveEntry> pending;
            options.earlyPerFolder = kEarlyPerFolder;
            options.found = [&](ArchiveEntry&& entry) {
                pending.push_back(std::move(entry));
                if (pending.size() == kHandedAtOnce) found_.Add(pending);
            };
            archive_ = CollectMacroFiles(sources, options);
            found_.Add(pending);
        } catch (...) {
            failure_ = std::current_exception();
        }
        found_.Close();
        ended_.store(true, std::memory_order_release);
        // Worked out while the files are read.
        if (placed && !failure_) {
            try {
                places_ = PlacesOf(found_);
                placed(found_.Known(), places_);
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
    });
}

MacroFileWalk::~MacroFileWalk() {
    if (thread_.joinable()) thread_.join();
}

bool MacroFileWalk::Join() {
    if (!thread_.joinable()) return false;
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return true;
}

namespace {

// A WordPerfect 5 document that the converter can read: not keyed, of version 5.
bool IsWp5Document(const WpPrefix& prefix, std::size_t got) {
    return got == kWpPrefixSize && IsWpFile(prefix) && prefix.fileType == kFileTypeDocument &&
           prefix.majorVersion == kWp5DocumentMajorVersion;
}

// The macro the converter makes of a document, read back into `macro`. The converter's
// warnings (a name in braces it does not know) are not the search's business and are
// dropped; a document it refuses is Failed with its reason.
ReadOutcome ReadDocumentSource(BinaryFile& file, const std::string& path, const KeyNameTable& names,
                               MacroSource& macro, std::string& reason) {
    if (IsEncrypted(macro.prefix)) {
        reason = PasswordProtectedMessage(path);
        return ReadOutcome::Failed;
    }
    StringSink sink;
    try {
        std::ostringstream dropped;
        ThreadStreams quiet(&dropped, &dropped);
        file.Seek(macro.prefix.bodyOffset);
        OutputBuffer out(sink);
        converter::WriteDocumentAsMacro(file, names,
                                        {names.ProductType(), names.MajorVersion(), names.MinorVersion()}, out);
        out.Flush();
    } catch (const FatalStop& stop) {
        reason = path + ": " + stop.message + ReasonLine(stop.reason);
        return ReadOutcome::Failed;
    } catch (const RuntimeStop& stop) {
        reason = "Error reading " + path + ReasonLine(stop.code);
        return ReadOutcome::Failed;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sink.bytes.data());
    const std::size_t have = sink.bytes.size();
    std::optional<DescriptionPacket> packet = DescriptionPacketIn(bytes, have);
    if (have < kWpPrefixSize || !packet) {
        reason = path + ": Error reading MacroFile";
        return ReadOutcome::Failed;
    }
    macro.prefix = WpPrefix::FromBytes(bytes);
    macro.description = std::move(packet->text);
    macro.words = BodyWordsIn(bytes, have, macro.prefix.bodyOffset);
    return ReadOutcome::Macro;
}

// The folder of the files a thread reads in a walk, kept open from one file to the
// next, so that each file is opened by its name there without the folder's path being
// looked up again. A name that is not found there (its folder gone since) is opened as
// any other, by its path.
std::optional<BinaryFile> OpenInFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return OpenForRead(path);
    thread_local std::string folder;
    thread_local std::optional<DirectoryFile> open;
    const std::string_view wanted(path.data(), slash + 1);
    if (!open || folder != wanted) {
        folder = wanted;
        open = OpenDirectory(folder);
    }
    if (open) {
        std::optional<BinaryFile> file = OpenForReadIn(*open, path.substr(slash + 1), false);
        if (file || errno != ENOENT) return file;
    }
    return OpenForRead(path);
}

ReadOutcome ReadMacroSource(std::optional<BinaryFile> file, const std::string& path, MacroSource& macro,
                            std::string& reason, const KeyNameTable* documents);

}  // namespace

ReadOutcome ReadMacroSource(const std::string& path, MacroSource& macro, std::string& reason,
                            const KeyNameTable* documents) {
    errno = 0;
    return ReadMacroSource(OpenForRead(path), path, macro, reason, documents);
}

namespace {

ReadOutcome ReadMacroSource(std::optional<BinaryFile> file, const std::string& path, MacroSource& macro,
                            std::string& reason, const KeyNameTable* documents) {
    if (!file) {
        reason = "Cannot find or open " + path + ReasonLine(errno);
        return ReadOutcome::Failed;
    }
    // The whole file in one read into a buffer kept by the thread from one file to the
    // next: a macro is small, and a first read that comes back short gives the size
    // without asking for it. A file that is no macro is read no further than that.
    thread_local std::vector<std::uint8_t> buffer;
    constexpr std::size_t kFirstRead = 16384;
    std::size_t have = 0;
    try {
        if (buffer.size() < kFirstRead) buffer.resize(kFirstRead);
        have = file->Read(buffer.data(), kFirstRead);
        const std::size_t got = std::min(have, kWpPrefixSize);
        macro.prefix = got == kWpPrefixSize ? WpPrefix::FromBytes(buffer.data()) : WpPrefix{};
        const std::uint64_t size = have < kFirstRead ? have : file->Size();
        switch (TestMacro(macro.prefix, got, size)) {
            case MacroTest::NotMacro:
                if (documents && IsWp5Document(macro.prefix, got))
                    return ReadDocumentSource(*file, path, *documents, macro, reason);
                return ReadOutcome::NotMacro;
            case MacroTest::Encrypted: reason = PasswordProtectedMessage(path); return ReadOutcome::Failed;
            case MacroTest::Damaged: reason = DamagedMacroMessage(path, macro.prefix, size); return ReadOutcome::Failed;
            case MacroTest::Macro: break;
        }
        for (std::size_t wanted = kFirstRead, last = have; last == wanted;) {
            wanted = have;
            if (buffer.size() < have + wanted) buffer.resize(have + wanted);
            last = file->Read(buffer.data() + have, wanted);
            have += last;
        }
    } catch (const RuntimeStop& stop) {
        reason = "Error reading " + path + ReasonLine(stop.code);
        return ReadOutcome::Failed;
    }
    const std::uint8_t* bytes = buffer.data();
    std::optional<DescriptionPacket> packet = DescriptionPacketIn(bytes, have);
    if (!packet) {
        reason = path + ": Error reading MacroFile";
        return ReadOutcome::Failed;
    }
    macro.description = std::move(packet->text);
    macro.words = BodyWordsIn(bytes, have, macro.prefix.bodyOffset);
    return ReadOutcome::Macro;
}

}  // namespace

ReadOutcome ReadArchiveMacro(const ArchiveEntry& entry, MacroSource& macro, std::string& reason,
                             const KeyNameTable* documents) {
    // A file named on the command line is found as a name given by a user (whatever its
    // letter case); a file of a folder by its name on disk, in the thread's open folder.
    errno = 0;
    const ReadOutcome outcome =
        entry.named ? ReadMacroSource(entry.path, macro, reason, documents)
                    : ReadMacroSource(OpenInFolder(entry.path), entry.path, macro, reason, documents);
    if (outcome != ReadOutcome::NotMacro || !entry.named) return outcome;
    reason = entry.path + (documents ? " is neither a macro nor a WordPerfect 5 document" : " is not a macro");
    return ReadOutcome::Failed;
}

std::string DescriptionUtf8(const MacroSource& macro) {
    return Cp437ToUtf8(converter::DescriptionLineText(macro.description));
}

const char* ProductName(std::uint8_t productType) {
    switch (productType) {
        case 1: return "WordPerfect";
        case 2: return "WordPerfect Shell";
        case 7: return "WordPerfect Editor";
        case 9: return "PlanPerfect";
        case 15: return "DrawPerfect";
        case 16: return "LetterPerfect";
        default: return "";
    }
}

bool TableDecodes(const KeyNameTable& names, const WpPrefix& prefix) {
    return TableMatchesMacro(names.ProductType(), names.MajorVersion(), names.MinorVersion(), prefix);
}

}  // namespace quillkit_cli
