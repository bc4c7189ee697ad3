/*
 * Turns macro text, file names and label names into forms that can stand in a page, a script, an
 * anchor or a file name. The HTML functions share AppendSpecial for the bytes that need replacing
 * and differ only in how they treat bytes from 128 up. PageNames and IsPageName both rest on
 * KeptInPageName, so a change to the kept characters reaches the naming of pages and the search
 * for old ones alike.
 */
#include "quillkit/site_html.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "common/code_page.h"

namespace quillkit_cli {

namespace {

// The escapes that are the same in both kinds of text; false for any other byte.
bool AppendSpecial(std::string& out, char c) {
    switch (c) {
        case '<': out += "&lt;"; return true;
        case '>': out += "&gt;"; return true;
        case '&': out += "&amp;"; return true;
        case '"': out += "&quot;"; return true;
        case '\'': out += "&#39;"; return true;
        default: break;
    }
    auto byte = static_cast<std::uint8_t>(c);
    // Tab and line feed are replaced too (9 becomes U+2409), so a caller that wants real line
    // breaks must split the text first.
    if (byte < 0x20) {
        out += quillkit::EncodeUtf8(0x2400 + byte);
        return true;
    }
    if (byte == 0x7F) {
        out += quillkit::EncodeUtf8(0x2421);
        return true;
    }
    return false;
}

}  // namespace

void AppendHtml(std::string& out, std::string_view cp437) {
    for (char c : cp437) {
        if (AppendSpecial(out, c)) continue;
        auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += quillkit::EncodeUtf8(quillkit::Cp437ToUnicode(byte));
        }
    }
}

std::string Html(std::string_view cp437) {
    std::string out;
    AppendHtml(out, cp437);
    return out;
}

void AppendHtmlUtf8(std::string& out, std::string_view name) {
    bool beyondAscii = false;
    // The choice is made for the whole name: a single byte sequence that is not UTF-8 makes every
    // byte count as code page 437.
    if (!quillkit::IsUtf8(name, beyondAscii)) {
        AppendHtml(out, name);
        return;
    }
    // Going byte by byte cannot split a character, since every byte of a longer UTF-8 sequence is
    // 128 or more and AppendSpecial replaces only lower ones.
    for (char c : name) {
        if (!AppendSpecial(out, c)) out += c;
    }
}

std::string HtmlUtf8(std::string_view name) {
    std::string out;
    AppendHtmlUtf8(out, name);
    return out;
}

std::string FileNameUtf8(std::string_view name) {
    bool beyondAscii = false;
    if (quillkit::IsUtf8(name, beyondAscii)) return std::string(name);
    return quillkit::Cp437ToUtf8(name);
}

void AppendJsString(std::string& out, std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    for (char c : utf8) {
        auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

std::string LabelAnchor(std::string_view labelName) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string id = "label-";
    for (char c : labelName) {
        auto byte = static_cast<std::uint8_t>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            id += c;
        } else {
            // The underscore itself is also written as a code, which keeps ids apart: "A-" gives
            // A_2D, while "A_2D" gives A_5F2D.
            id += '_';
            id += kHex[byte >> 4];
            id += kHex[byte & 0xF];
        }
    }
    return id;
}

namespace {

// The characters a page name keeps of a path; the others become "_", and "/" "~".
bool KeptInPageName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

bool IsPageName(std::string_view name) {
    constexpr std::string_view kHtml = ".html";
    // RemoveOldPages relies on this test to pick its candidates, so it must not be looser than
    // what PageNames gives; a bare ".html" is refused.
    if (name.size() <= kHtml.size() || name[0] == '.' || name.substr(name.size() - kHtml.size()) != kHtml) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return KeptInPageName(c) || c == '_' || c == '~'; });
}

std::vector<std::string> PageNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    std::set<std::string> taken;   // lower-cased
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    for (const std::string& path : paths) {
        std::string base;
        for (char c : path) {
            if (c == '/') {
                base += '~';
            } else if (KeptInPageName(c)) {
                base += c;
            } else {
                base += '_';
            }
        }
        // The added "_" keeps a page from being a hidden file and from being refused by
        // IsPageName.
        if (base.empty() || base[0] == '.') base.insert(0, "_");
        std::string name = base + ".html";
        // Numbered names are checked against taken as well. For a.wpm, A.WPM and A.WPM-2 in this
        // order, the second becomes A.WPM-2.html, so the third has to move on to A.WPM-2-2.html.
        for (int n = 2; !taken.insert(lower(name)).second; ++n) name = base + "-" + std::to_string(n) + ".html";
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace quillkit_cli
