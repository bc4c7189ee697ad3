// The keep file: a text file listing the variable and label names that the crusher
// must leave as they are, for instance names that other macros share.
//
//     VARIABLES
//     total
//     LABELS
//     loop
//
// The first line is VARIABLES or LABELS (any letter case, blanks around it allowed).
// After VARIABLES every line is a variable name until a line LABELS; after LABELS every
// line to the end is a label name. Of every line, headings and names alike, only 20
// characters count, from its first character that is not a blank: anything after them
// is ignored. Names are taken without their surrounding blanks, with a to z
// upper-cased, and cut to the length that counts (7 for a variable, 15 for a label). A section may hold any number of names. An empty file keeps nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crusher/crush_pass.h"

namespace crusher {

// A name of a keep file in word form: a to z upper-cased, other characters of 32 to 126
// as themselves, and the rest of code page 437 as the WordPerfect characters a macro
// holds them as.
std::vector<std::uint16_t> KeepNameWords(std::string_view name);

// Reads the keep file's text. A first line that is neither heading ends the run with
// "First line of " + fileName + " is wrong".
KeptNames ReadKeepText(std::string_view text, const std::string& fileName);

// Reads the keep file; one that cannot be opened: "Unable to find or open " + fileName.
KeptNames ReadKeepFile(const std::string& fileName);

}  // namespace crusher
