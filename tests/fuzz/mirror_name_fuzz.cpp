// Any path as a file below a source folder: its mirrored name keeps the folders, and
// the mirrored text or document maps back to the macro's name (a name without an
// extension comes back with ".WPM").
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quillkit/mirror_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit_cli;
    std::string path(reinterpret_cast<const char*>(data), size);
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = path.substr(directory.size());
    if (name.empty()) return 0;
    std::size_t dot = name.rfind('.');
    bool hasExtension = dot != std::string::npos && dot != 0 && dot + 1 != name.size();
    std::string macroName = hasExtension ? path : path + ".WPM";
    for (TargetForm form : {TargetForm::Text, TargetForm::Document}) {
        std::string mirrored = MirroredName(path, FileKind::Macro, form);
        if (mirrored.compare(0, directory.size(), directory) != 0) std::abort();
        if (mirrored.find('/', directory.size()) != std::string::npos) std::abort();
        FileKind kind = form == TargetForm::Text ? FileKind::Text : FileKind::Document;
        if (MirroredName(mirrored, kind, TargetForm::Macro) != macroName) std::abort();
        if (form == TargetForm::Text && IsMirroredTextName(mirrored.substr(directory.size())) != hasExtension)
            std::abort();
    }
    // Whatever a text is named, its macro's name has an extension and no new folder.
    std::string fromText = MirroredName(path, FileKind::Text, TargetForm::Macro);
    if (fromText.compare(0, directory.size(), directory) != 0) std::abort();
    if (fromText.find('/', directory.size()) != std::string::npos) std::abort();
    return 0;
}
