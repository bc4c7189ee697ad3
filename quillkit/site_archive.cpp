#include "quillkit/site_archive.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "common/binary_file.h"
#include "common/char_map.h"
#include "common/code_page.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/tool_frame.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

// The folder a macro's calls start from, and its name below it.
struct Place {
    std::string base;
    std::string relative;
};

Place PlaceOf(const ArchiveEntry& entry) {
    if (!entry.named) return {entry.root, entry.relative};
    std::size_t slash = entry.path.rfind('/');
    if (slash == std::string::npos) return {".", entry.path};
    return {entry.path.substr(0, slash), entry.path.substr(slash + 1)};
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Key(const std::string& base, const std::string& relative) { return base + '\0' + UpperAscii(relative); }

// The name a call gives, below the caller's base folder.
std::string CalledRelative(const std::string& callerRelative, const SiteCall& call) {
    std::string name = call.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);   // a drive letter
    const bool hasFolder = name.find('/') != std::string::npos;
    std::size_t slash = name.rfind('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.find('.') == std::string::npos) name += call.kind == calls::CallKind::ShellMacro ? ".SHM" : ".WPM";
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
    if (hasFolder) return name;
    std::size_t callerSlash = callerRelative.rfind('/');
    if (callerSlash == std::string::npos) return name;
    return callerRelative.substr(0, callerSlash + 1) + name;
}

std::uint64_t HashBytes(std::span<const std::uint16_t> words) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint16_t w : words) {
        hash = (hash ^ (w & 0xFF)) * 1099511628211ull;
        hash = (hash ^ (w >> 8)) * 1099511628211ull;
    }
    return hash ^ words.size();
}

}  // namespace

const char* CallKindName(calls::CallKind kind) {
    switch (kind) {
        case calls::CallKind::Chain: return "chain";
        case calls::CallKind::Nest: return "nest";
        case calls::CallKind::ShellMacro: break;
    }
    return "shell macro";
}

SiteBody ReadSiteBody(const std::string& path, const KeyNameTable& names) {
    SiteBody body;
    try {
        std::optional<BinaryFile> file = OpenForRead(path);
        if (!file) {
            body.problem = "cannot be opened";
            return body;
        }
        std::size_t prefixBytes = 0;
        body.prefix = ReadPrefix(*file, prefixBytes);
        switch (TestMacroPrefix(body.prefix, prefixBytes)) {
            case MacroTest::NotMacro: body.problem = "is not a macro"; return body;
            case MacroTest::Encrypted: body.problem = "is saved with a password"; return body;
            case MacroTest::Macro: break;
        }
        std::optional<DescriptionPacket> packet = ReadDescriptionPacket(*file);
        if (!packet) {
            body.problem = "has a damaged index block";
            return body;
        }
        body.description = WpCharMap::MapDescription(packet->text);
        if (!names.MatchesMacro(body.prefix)) {
            body.problem = "is for another product or version than the name table";
            return body;
        }
        body.words = ReadBody(*file, body.prefix.bodyOffset);
    } catch (const FatalStop& stop) {
        body.problem = stop.message;
        body.words.clear();
    } catch (const RuntimeStop&) {
        body.problem = "cannot be read";
        body.words.clear();
    }
    return body;
}

std::uint64_t CountListingLines(const std::vector<std::uint16_t>& words) {
    std::uint64_t lines = 0;
    bool text = false;
    for (std::uint16_t w : words) {
        if (w == kLineEndWord || w == kReturnWord) {
            ++lines;
            text = false;
        } else if (w != 0) {
            text = true;
        }
    }
    return lines + (text ? 1 : 0);
}

SiteMacro ReadSiteMacro(const ArchiveEntry& entry, const std::string& shown, const KeyNameTable& names) {
    SiteMacro macro;
    macro.entry = entry;
    macro.shown = shown;
    SiteBody body = ReadSiteBody(entry.path, names);
    macro.description = body.description;
    macro.product = body.prefix.productType;
    macro.major = body.prefix.majorVersion;
    macro.minor = body.prefix.minorVersion;
    if (!body.problem.empty()) {
        macro.problem = body.problem;
        return macro;
    }
    macro.readable = true;
    macro.words = body.words.size();
    macro.lines = CountListingLines(body.words);
    macro.bodyHash = HashBytes(body.words);

    std::bitset<256> used;
    for (std::uint16_t w : body.words)
        if (MacroWord(w).Kind() == WordKind::Command) used.set(w & 0xFF);
    for (std::size_t value = 0; value < 256; ++value) {
        if (!used.test(value)) continue;
        std::optional<std::string> name = names.NameOf(static_cast<std::uint16_t>(0xFC00 | value));
        macro.commands.push_back(name ? *name : "Unknown");
    }
    std::sort(macro.commands.begin(), macro.commands.end());

    std::vector<std::uint8_t> bytes(body.words.size() * 2);
    for (std::size_t i = 0; i < body.words.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(body.words[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(body.words[i] >> 8);
    }
    for (calls::CallKind kind : calls::kCallKinds) {
        std::vector<std::string> called = calls::ScanCalls(bytes, kind);
        for (std::string& name : called) {
            if (name.empty()) continue;
            bool seen = std::any_of(macro.calls.begin(), macro.calls.end(),
                                    [&](const SiteCall& c) { return c.kind == kind && c.name == name; });
            if (!seen) macro.calls.push_back({kind, std::move(name), kNoMacro});
        }
    }
    return macro;
}

void LinkSiteMacros(std::vector<SiteMacro>& macros) {
    // Names that differ only in letter case are one name to a DOS program: the one that
    // sorts first (the archive's order) is the one found.
    std::unordered_map<std::string, std::size_t> byName;
    std::vector<Place> places;
    places.reserve(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        places.push_back(PlaceOf(macros[i].entry));
        byName.emplace(Key(places[i].base, places[i].relative), i);
    }
    std::map<std::uint64_t, std::size_t> firstWithBody;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        SiteMacro& macro = macros[i];
        for (SiteCall& call : macro.calls) {
            auto found = byName.find(Key(places[i].base, CalledRelative(places[i].relative, call)));
            if (found == byName.end()) continue;
            call.target = found->second;
            std::vector<std::size_t>& callers = macros[found->second].callers;
            if (callers.empty() || callers.back() != i) callers.push_back(i);
        }
        if (macro.readable && macro.words > 0) {
            auto [it, added] = firstWithBody.emplace(macro.bodyHash, i);
            if (!added) macro.copyOf = it->second;
        }
    }
}

}  // namespace quillkit_cli
