// Writes the editor files with the names of a name table, so that a change of the table
// reaches the Vim syntax file and the TextMate grammar:
//
//     make_editor_files TABLE.mrs IN OUT [IN OUT ...]
//
// Each IN is an editor file as kept in editors/ and OUT the copy that the build installs.
// Only the names change; everything else is copied as it is:
// - in a .vim file, the lines between the line "\" Names of the name table" and the line
//   "\" End of the names" become Vim lists of the names (s:commands, s:keys, ...);
// - in a .json grammar, the "match" of each one-line repository entry "command-names",
//   "key-names", "variables", "numbered-keys", "lettered-keys" and "code-in-comment"
//   becomes a regular expression of those names.
//
// The names are sorted as the table looks them up, each with the word the lookup gives
// (of two names that differ only in letter case, the first loaded). A name that can not
// stand in braces in a text (one holding a brace, a control code or a character beyond
// ASCII) is left out with a note on standard error.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/macro_word.h"
#include "common/name_table.h"
#include "common/tool_frame.h"

namespace {

using quillkit::MacroWord;
using quillkit::WordKind;

// The names by what they stand for in a text.
struct NameLists {
    std::vector<std::string> commands;      // {ASSIGN}
    std::vector<std::string> keys;          // {Home}
    std::vector<std::string> variables;     // "VAR ": {VAR 5}
    std::vector<std::string> numberedKeys;  // "KEY MACRO ": {KEY MACRO 12}
    std::vector<std::string> letteredKeys;  // "ALT ": {ALT A}; any other name ending in a blank or hyphen
};

bool FitsInBraces(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126 || c == '{' || c == '}') return false;
    }
    return true;
}

NameLists ReadNames(const std::string& tableFile) {
    quillkit::KeyNameTable table;
    table.Load(quillkit::NameFileChoice::Mrs(tableFile), quillkit::NameForm::ByName);
    // A table of product type 2 names Var and Alt alike, and the character after the
    // name tells which is meant: both take one character.
    const bool varTakesCharacter = table.ProductType() == 2;
    NameLists lists;
    table.ForEachName([&](const std::string& name, std::uint16_t word) {
        if (!FitsInBraces(name)) {
            std::cerr << "make_editor_files: the name \"" << name << "\" can not stand in braces; left out\n";
            return;
        }
        MacroWord w(word);
        bool endsInSeparator = name.back() == ' ' || name.back() == '-';
        if (varTakesCharacter && (word == 0xFF00 || word == 0xFE00)) {
            lists.letteredKeys.push_back(name);
            return;
        }
        switch (w.Kind()) {
            case WordKind::Command: lists.commands.push_back(name); break;
            case WordKind::NumericParam:
                (w.Class() == 0xFF ? lists.variables : lists.numberedKeys).push_back(name);
                return;
            case WordKind::CharParam: lists.letteredKeys.push_back(name); return;
            default: lists.keys.push_back(name); break;
        }
        // A name ending in a blank or a hyphen also takes one character after it.
        if (endsInSeparator) lists.letteredKeys.push_back(name);
    });
    table.Close();
    return lists;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) quillkit::FatalError("Unable to read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) quillkit::FatalError("Unable to write " + path);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size() - 1;
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// ---- Vim ----

// A Vim list of the names in single quotes, wrapped with continuation lines.
std::string VimList(const std::string& variable, const std::vector<std::string>& names) {
    std::string out = "let " + variable + " = [";
    std::string line = "      \\";
    for (const std::string& name : names) {
        std::string quoted = "'";
        for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        quoted += "',";
        if (line.size() + 1 + quoted.size() > 90) {
            out += "\n" + line;
            line = "      \\";
        }
        line += " " + quoted;
    }
    if (line.size() > 7) out += "\n" + line;
    out += "\n      \\ ]\n";
    return out;
}

std::string VimNames(const NameLists& lists) {
    return VimList("s:commands", lists.commands) + VimList("s:keys", lists.keys) +
           VimList("s:variables", lists.variables) + VimList("s:numbered_keys", lists.numberedKeys) +
           VimList("s:lettered_keys", lists.letteredKeys);
}

std::string WriteVimNames(const std::string& path, const std::string& text, const NameLists& lists) {
    const std::string begin = "\" Names of the name table";
    const std::string end = "\" End of the names";
    std::string out;
    int state = 0;   // 0 before the names, 1 in them, 2 after them
    for (const std::string& line : SplitLines(text)) {
        if (state == 1 && line.rfind(end, 0) == 0) state = 2;
        if (state == 1) continue;
        out += line;
        if (state == 0 && line.rfind(begin, 0) == 0) {
            out += VimNames(lists);
            state = 1;
        }
    }
    if (state != 2) quillkit::FatalError(path + ": no lines \"" + begin + "\" and \"" + end + "\"");
    return out;
}

// ---- TextMate ----

std::string RegexEscaped(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (std::string("\\^$.|?*+()[]{}/#").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string Alternatives(const std::vector<std::string>& names) {
    std::string out = "(?:";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "|" : "") + RegexEscaped(names[i]);
    return out + ")";
}

// A number 0..255 in at most three digits, as the name of a variable or a key macro takes.
const char* const kNumberSuffix = "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])?";
// One character after an Alt-like name: not a brace, and not a blank or hyphen (the name
// is cut from its suffix at the last one).
const char* const kCharacterSuffix = "[^{} -]?";

// A name, or a prefix with its suffix, in braces; nothing matches an empty list.
std::string Braced(const std::vector<std::string>& names, const std::string& suffix = "") {
    if (names.empty()) return "(?!)";
    return "(?i)\\{" + Alternatives(names) + suffix + "\\}";
}

std::string JsonEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string WriteGrammarNames(const std::string& path, const std::string& text, const NameLists& lists) {
    std::vector<std::string> allNames = lists.commands;
    allNames.insert(allNames.end(), lists.keys.begin(), lists.keys.end());
    std::vector<std::string> numbered = lists.variables;
    numbered.insert(numbered.end(), lists.numberedKeys.begin(), lists.numberedKeys.end());
    std::vector<std::string> parts;
    if (!allNames.empty()) parts.push_back(Alternatives(allNames));
    if (!numbered.empty()) parts.push_back(Alternatives(numbered) + kNumberSuffix);
    if (!lists.letteredKeys.empty()) parts.push_back(Alternatives(lists.letteredKeys) + kCharacterSuffix);
    std::string anyName = "(?!)";
    if (!parts.empty()) {
        anyName = "(?i)\\{(?:";
        for (std::size_t i = 0; i < parts.size(); ++i) anyName += (i ? "|" : "") + parts[i];
        anyName += ")\\}";
    }
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"command-names", Braced(lists.commands)},
        {"key-names", Braced(lists.keys)},
        {"variables", Braced(lists.variables, kNumberSuffix)},
        {"numbered-keys", Braced(lists.numberedKeys, kNumberSuffix)},
        {"lettered-keys", Braced(lists.letteredKeys, kCharacterSuffix)},
        {"code-in-comment", anyName},
    };
    std::vector<std::string> lines = SplitLines(text);
    for (const auto& [entry, regex] : entries) {
        const std::string key = "\"" + entry + "\": {";
        const std::string match = "\"match\": \"";
        int found = 0;
        for (std::string& line : lines) {
            std::size_t at = line.find(key);
            if (at == std::string::npos) continue;
            ++found;
            std::size_t start = line.find(match, at);
            if (start == std::string::npos) quillkit::FatalError(path + ": the entry " + entry + " has no match on its line");
            start += match.size();
            std::size_t stop = start;
            while (stop < line.size() && line[stop] != '"') stop += line[stop] == '\\' ? 2 : 1;
            if (stop >= line.size()) quillkit::FatalError(path + ": the match of " + entry + " does not end on its line");
            line.replace(start, stop - start, JsonEscaped(regex));
        }
        if (found != 1) quillkit::FatalError(path + ": the entry " + entry + " must stand on exactly one line");
    }
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: make_editor_files TABLE.mrs IN OUT [IN OUT ...]\n";
        return 2;
    }
    try {
        NameLists lists = ReadNames(argv[1]);
        for (int i = 2; i + 1 < argc; i += 2) {
            std::string in = argv[i], out = argv[i + 1];
            std::string text = ReadFile(in);
            if (EndsWith(in, ".vim")) {
                text = WriteVimNames(in, text, lists);
            } else if (EndsWith(in, ".json")) {
                text = WriteGrammarNames(in, text, lists);
            } else {
                quillkit::FatalError(in + ": neither a .vim file nor a .json grammar");
            }
            WriteFile(out, text);
        }
    } catch (const quillkit::FatalStop& stop) {
        std::cerr << "make_editor_files: " << stop.message << "\n";
        return 1;
    } catch (const quillkit::RuntimeStop& stop) {
        std::cerr << "make_editor_files: input/output error " << stop.code << "\n";
        return 1;
    }
    return 0;
}
