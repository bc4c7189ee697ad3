// Read Docs: the suite's manual, Quillkit.Doc, in the text-file browser; reached from
// the main menu and by F1 from the menu and from every parameter screen.
#pragma once

#include <optional>
#include <string>

#include "shell/desktop.h"

namespace shell {

inline constexpr const char* kManualName = "Quillkit.Doc";

// Looks for the manual in the current directory, then beside the shell's own program,
// then in each directory of PATH, whatever the case of its name; its path.
std::optional<std::string> FindManual(const std::string& ownDirectory, const std::string& path);

// Shows the manual until the user leaves with Esc; row 1 is blank afterwards.
void ReadDocs(Desktop& desk);

// The shell's question on screen row 1: the question, then a 40-column field holding
// the answer. False when the user leaves with Esc.
bool AskOnTopRow(Desktop& desk, const std::string& question, std::string& answer, std::size_t maxLength);

}  // namespace shell
