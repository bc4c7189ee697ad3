// The pieces every page of a macro site is made of: text escaped for HTML (macro text
// is code page 437, file names UTF-8 where they read as such), ids for the anchors of
// labels, and page names that are safe in a URL and on any file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillkit_cli {

// Code page 437 text as HTML character data or attribute value: "<", ">", "&" and both
// quotes as references, bytes from 128 up as their Unicode characters, and control
// characters (0..31, 127) as the visible pictures U+2400..U+241F and U+2421, since a
// page may not hold them.
void AppendHtml(std::string& out, std::string_view cp437);
std::string Html(std::string_view cp437);

// Text in UTF-8 (a description, a file name) as HTML: as it is when it reads as UTF-8,
// otherwise each byte as its code page 437 character; escaped like AppendHtml.
void AppendHtmlUtf8(std::string& out, std::string_view name);
std::string HtmlUtf8(std::string_view name);

// A file name in UTF-8: as it is when it reads as UTF-8, otherwise each byte as its
// code page 437 character.
std::string FileNameUtf8(std::string_view name);

// Text (already UTF-8) inside a script's string literal between double quotes: the
// quote, the backslash, "<" (so that no "</script>" ends the script early) and control
// characters as \u escapes.
void AppendJsString(std::string& out, std::string_view utf8);

// The id of a label's anchor: "label-" and the name with letters and digits kept and
// every other byte as "_" and two hexadecimal digits, so that every name has its own id.
std::string LabelAnchor(std::string_view labelName);

// The page names of the macros, from their paths below the archive ("/" between
// names): letters, digits, "-" and "." kept, every other byte "_", folders joined by
// "~", ".html" added. Names that would meet on a file system that ignores letter case
// (or that the replacements made equal) get "-2", "-3"... in the order given, so every
// macro has a page of its own and the same archive always gives the same names.
std::vector<std::string> PageNames(const std::vector<std::string>& paths);

// Whether a file name is one that PageNames could give: only the characters it keeps
// or puts in, not beginning with ".", ending in ".html".
bool IsPageName(std::string_view name);

}  // namespace quillkit_cli
