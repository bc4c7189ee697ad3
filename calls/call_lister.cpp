#include "calls/call_lister.h"

#include <algorithm>
#include <optional>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/wp_prefix.h"

namespace calls {

using namespace quillkit;

namespace {

const char* SectionTitle(CallKind kind) {
    switch (kind) {
        case CallKind::Chain: return "Chains:";
        case CallKind::Nest: return "Nests:";
        case CallKind::ShellMacro: break;
    }
    return "Shell Macro calls:";
}

bool HasDirectory(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return IsSeparator(c); });
}

// A called name is code page 437 text; a macro copied from DOS usually carries its
// name in UTF-8 on this system. The name as the macro spells it is tried first.
std::optional<BinaryFile> OpenCalledFile(const std::string& path) {
    if (auto file = OpenForReadShared(path)) return file;
    const std::string name = BaseName(path);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) return std::nullopt;
    return OpenForReadShared(DirectoryPart(path) + Cp437ToUtf8(name));
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || IsSeparator(directory.back())) return directory + name;
    return directory + "/" + name;
}

std::string ResolveCall(const std::string& name, CallKind kind, const CallPlaces& places) {
    const bool shell = kind == CallKind::ShellMacro;
    const std::string extension = shell ? "SHM" : places.callExtension;
    // An empty default extension (a file spec "*.") means names without one.
    const std::string withExtension = HasExtension(name) || extension.empty() ? name : name + "." + extension;
    if (HasDirectory(name)) return FullName(withExtension);
    return JoinPath(shell ? places.shellDirectory : places.directory, withExtension);
}

bool SearchedSet::Add(const std::string& path) { return paths_.insert(path).second; }

CallLister::CallLister(std::ostream& out, std::vector<std::uint8_t>& bodyBuffer) : out_(out), body_(bodyBuffer) {}

void CallLister::Line(std::size_t depth, const std::string& text, const char* tail) {
    const std::size_t indent = std::min(depth * 2, kMaxIndent);
    out_ << std::string(indent, ' ') << text << tail << '\n';
}

void CallLister::ListTree(const std::string& directory, const std::string& fileName, const CallPlaces& places) {
    Visit(JoinPath(directory, fileName), 0);
    while (!pending_.empty()) {
        Step step = std::move(pending_.back());
        pending_.pop_back();
        switch (step.kind) {
            case Step::Kind::Visit: Visit(ResolveCall(step.name, step.call, places), step.depth); break;
            case Step::Kind::Title: Line(step.depth, SectionTitle(step.call)); break;
            case Step::Kind::Blank: out_ << '\n'; break;
        }
    }
}

void CallLister::Visit(const std::string& path, std::size_t depth) {
    // Marked before it is opened, so that a file that cannot be read is reported once.
    if (!searched_.Add(path)) {
        Line(depth, path, " already searched");
        return;
    }
    auto file = OpenCalledFile(path);
    if (!file) {
        Line(depth, path, " not found or opened");
        return;
    }
    WpPrefix prefix;
    // A document or any other file, a damaged macro, or a macro saved with a password
    // (its body is cipher text): nothing listed.
    if (TestMacro(*file, prefix) != MacroTest::Macro) return;
    file->Seek(prefix.bodyOffset);
    const std::size_t size = file->Read(body_.data(), std::min(body_.size(), kBodyBufferSize));
    file->Close();

    Line(depth, path, " -- ");
    out_ << '\n';

    // The sections go on the stack last first, so that they come off in listing order.
    const std::span<const std::uint8_t> data(body_.data(), size);
    for (auto kind = std::rbegin(kCallKinds); kind != std::rend(kCallKinds); ++kind) {
        CallList list;
        for (std::string& name : ScanCalls(data, *kind)) list.Add(std::move(name));
        if (list.IsEmpty()) continue;
        std::vector<std::string> names = list.TakeNames();
        pending_.push_back({Step::Kind::Blank, *kind, depth + 1, {}});
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            pending_.push_back({Step::Kind::Visit, *kind, depth + 1, std::move(*name)});
        pending_.push_back({Step::Kind::Title, *kind, depth + 1, {}});
    }
}

}  // namespace calls
