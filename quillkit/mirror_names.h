// The names of a mirrored archive: a macro LETTERS/MEMO.WPM is written as the text
// LETTERS/MEMO.WPM.txt (or the document MEMO.WPM.wp5), and such a text or document
// becomes the macro MEMO.WPM again, so a round trip restores every name.
#pragma once

#include <string>

namespace quillkit_cli {

enum class FileKind { Macro, Text, Document };
enum class TargetForm { Text, Document, Macro };

inline constexpr const char* kTextSuffix = ".txt";
inline constexpr const char* kDocumentSuffix = ".wp5";
inline constexpr const char* kMacroExtension = "WPM";

// The mirrored name of a file below its source folder (directories, "/" between
// them, stay as they are; only the last name changes):
// - a macro written as text or as a document takes ".txt" or ".wp5" after its name;
// - a text or a document whose name is NAME.EXT.txt or NAME.EXT.wp5 (either suffix in
//   any letter case) becomes NAME.EXT; any other name takes the extension ".WPM" in
//   place of its own (NOTES.txt becomes NOTES.WPM, README becomes README.WPM).
// So every macro name with an extension comes back unchanged.
std::string MirroredName(const std::string& relative, FileKind kind, TargetForm form);

// Whether a file met in a folder is a text that convert wrote: NAME.EXT.txt, in any
// letter case (a README.txt or notes beside the macros are not).
bool IsMirroredTextName(const std::string& name);

}  // namespace quillkit_cli
