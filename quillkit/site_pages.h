// The pages of a macro site: one per macro (its text with numbered, highlighted lines,
// labels and calls as links, the cross-reference, its callers) and the index of the
// whole archive. Each page is a string of bytes that depends only on the archive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/name_lookup.h"
#include "common/notation.h"
#include "quillkit/site_archive.h"

namespace quillkit_cli {

// The folder below the site's folder that holds the macros' pages.
inline constexpr const char* kPageFolder = "m";

// The classes of the highlighted text, named after the scopes of the editors'
// highlighting (keyword.control.command, support.function.key.parameterised, ...).
namespace css {
inline constexpr const char* kCommand = "command";
inline constexpr const char* kKey = "key";
inline constexpr const char* kParameter = "key parameterised";
inline constexpr const char* kVariable = "var";
inline constexpr const char* kUnknown = "unknown";
inline constexpr const char* kTilde = "tilde";
inline constexpr const char* kComment = "comment";
inline constexpr const char* kNumeric = "numeric";
inline constexpr const char* kTypedSpace = "typed-space";
}  // namespace css

// The page of record `index`. The body is read again from its file.
std::string MacroPage(const SitePlan& plan, std::size_t index, const quillkit::NameLookup& names,
                      const quillkit::NotationSettings& settings);
// The same for a body given (or, with a problem, none: the page says why).
std::string MacroPageOfBody(const SitePlan& plan, std::size_t index, const std::vector<std::uint16_t>& words,
                            const std::string& problem, const quillkit::NameLookup& names,
                            const quillkit::NotationSettings& settings);

// The index page; graphSvg is the call graph drawn by Graphviz (its nodes links to the
// pages), or empty with graphNote saying why there is none.
std::string IndexPage(const SitePlan& plan, const std::string& title, const std::string& graphSvg,
                      const std::string& graphNote);

// Whether a file that begins with these bytes (its first kMacroPageStartBytes, or all
// of a shorter one) is a macro's page as MacroPage writes it: its head, whatever its
// title, and the link back to the index.
inline constexpr std::size_t kMacroPageStartBytes = 65536;
bool IsMacroPageStart(std::string_view bytes);

// The style sheet shared by every page.
const std::string& SiteStyleSheet();

}  // namespace quillkit_cli
