// A macro's page of the site under libFuzzer: any body (and description) in, with a
// fixed name table, the page out. Whatever the words, the page is UTF-8, holds no
// control character but the line feed, and every span and link it opens it closes;
// whatever its title, a later run knows it for a page of its own. The input itself,
// taken as a file found among the pages, is looked at without harm.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/notation.h"
#include "fuzz/fuzz_names.h"
#include "quillkit/site_archive.h"
#include "quillkit/site_pages.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit_cli;
    static quillkit::fuzz::FuzzNames names;
    if (size < 2) return 0;
    quillkit::NotationSettings settings;
    settings.spaceChar = (data[0] & 1) ? ' ' : quillkit::kDefaultSpaceChar;
    settings.lowAscii = (data[0] & 2) != 0;
    // The first bytes up to a NUL are the description, the rest the body's words.
    std::size_t at = 1;
    std::string description;
    while (at < size && data[at] != 0) description += static_cast<char>(data[at++]);
    std::vector<std::uint16_t> words;
    for (++at; at + 1 < size; at += 2) words.push_back(static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)));

    ArchiveIndex index;
    IndexRecord record;
    record.path = "f/" + description + ".wpm";
    record.description = description;
    record.labelsDefined = {"TOP", "A"};
    record.calls.push_back({calls::CallKind::Chain, "A", "f/A.WPM", CallStatus::Archive, 0});
    index.records.push_back(record);
    SitePlan plan = PlanSite(std::move(index), {"f"});
    std::string page = MacroPageOfBody(plan, 0, words, "", names, settings);
    if (!IsUtf8(page)) std::abort();
    for (char c : page)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) std::abort();
    if (Count(page, "<span") != Count(page, "</span>")) std::abort();
    if (Count(page, "<a ") != Count(page, "</a>")) std::abort();
    if (!IsMacroPageStart(std::string_view(page).substr(0, kMacroPageStartBytes))) std::abort();
    IsMacroPageStart(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
