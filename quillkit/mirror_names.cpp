/*
 * Turns the last part of a relative path into its mirrored name and recognises the names that
 * mirroring gives. Both ways back rest on one test, ExtensionDot on the name without its suffix: a
 * suffix counts as added only when an extension is left beneath it.
 */
#include "quillkit/mirror_names.h"

#include <cstring>

namespace quillkit_cli {

namespace {

bool EndsWithIgnoringCase(const std::string& name, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = name[name.size() - n + i];
        char b = suffix[i];
        // Only the name's letters are folded, so the suffix must be given in lower case.
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The extension's period in a last name: not its first character (".profile" has no
// extension) and not its last.
std::size_t ExtensionDot(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::string::npos;
    return dot;
}

std::string AsMacroName(const std::string& name) {
    for (const char* suffix : {kTextSuffix, kDocumentSuffix}) {
        if (!EndsWithIgnoringCase(name, suffix)) continue;
        std::string rest = name.substr(0, name.size() - std::strlen(suffix));
        // LIST.A.wp5 leaves LIST.A and ends here; LIST.wp5 leaves LIST, which has no extension, so
        // it goes on below and becomes LIST.WPM.
        if (ExtensionDot(rest) != std::string::npos) return rest;
    }
    std::size_t dot = ExtensionDot(name);
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return stem + "." + kMacroExtension;
}

}  // namespace

std::string MirroredName(const std::string& relative, FileKind kind, TargetForm form) {
    // Splitting first keeps a period in a folder's name from being taken for an extension.
    std::size_t slash = relative.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (kind == FileKind::Macro) return directory + name + (form == TargetForm::Document ? kDocumentSuffix : kTextSuffix);
    return directory + AsMacroName(name);
}

bool IsMirroredTextName(const std::string& name) {
    if (!EndsWithIgnoringCase(name, kTextSuffix)) return false;
    return ExtensionDot(name.substr(0, name.size() - std::strlen(kTextSuffix))) != std::string::npos;
}

}  // namespace quillkit_cli
