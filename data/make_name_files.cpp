// Makes the shipped MRS and MRQ name files from the plain text table of names:
//
//     make_name_files wp51-names.txt quillkit-wp51.mrs quillkit-wp51.mrq
//
// The text gives the product, the version and one word with its name a line (see the
// head of wp51-names.txt). The MRS file holds the prefix (file type 25), both list
// headers and the 16-byte name records in the order the loader reads them; the MRQ file
// holds the five header records and one 19-byte record a name, in the order of the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/wp_prefix.h"

namespace {

using quillkit::WriteLe16;

constexpr std::size_t kMrsNameLength = 15;
// The class names in the order of the MRS records; the first three are always there.
constexpr std::uint8_t kClassOrder[] = {0xFF, 0xFE, 0xFD, 0xFB, 0xFA, 0xF9, 0xF8};
constexpr std::uint8_t kListClasses[] = {0xFC, 0x80, 0x81, 0x82};

struct Table {
    int product = -1, major = -1, minor = -1;
    std::vector<std::pair<std::uint16_t, std::string>> entries;   // in text order
    std::map<std::uint8_t, std::string> classNames;
    std::map<std::uint8_t, std::vector<std::string>> lists;        // by class, index order
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": " << what << "\n";
    std::exit(1);
}

bool ParseHex16(const std::string& text, std::uint16_t& word) {
    if (text.size() != 4) return false;
    unsigned value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    word = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseSmall(const std::string& text, int& value) {
    if (text.empty() || text.size() > 3) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

Table ReadTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot be read");
    Table table;
    std::map<std::uint16_t, int> seen;
    std::map<std::uint8_t, std::map<int, std::string>> byIndex;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string where = path + " line " + std::to_string(number);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("product ", 0) == 0) {
            if (!ParseSmall(line.substr(8), table.product)) Fail(where, "the product is a number 0..255");
            continue;
        }
        if (line.rfind("version ", 0) == 0) {
            std::string v = line.substr(8);
            auto dot = v.find('.');
            if (dot == std::string::npos || !ParseSmall(v.substr(0, dot), table.major) ||
                !ParseSmall(v.substr(dot + 1), table.minor) || table.major > 9 || table.minor > 9) {
                Fail(where, "the version is a major and a minor digit, as in 1.1");
            }
            continue;
        }
        std::uint16_t word;
        auto open = line.find('"');
        auto close = line.rfind('"');
        if (line.size() < 7 || !ParseHex16(line.substr(0, 4), word) || line[4] != ' ' || open != 5 ||
            close == open) {
            Fail(where, "expected four hexadecimal digits, a blank and the name in double quotes");
        }
        if (close != line.size() - 1) Fail(where, "nothing may follow the closing double quote");
        std::string name = line.substr(open + 1, close - open - 1);
        if (name.size() > kMrsNameLength) Fail(where, "a name holds at most 15 characters");
        if (seen.count(word)) Fail(where, "the word is already named on line " + std::to_string(seen[word]));
        seen[word] = number;

        std::uint8_t wordClass = static_cast<std::uint8_t>(word >> 8);
        std::uint8_t value = static_cast<std::uint8_t>(word);
        bool isList = false;
        for (std::uint8_t c : kListClasses) isList = isList || c == wordClass;
        if (isList) {
            byIndex[wordClass][value] = name;
        } else if (wordClass >= 0xF8) {
            if (value != 0) Fail(where, "a class name belongs to the class's word with value 00");
            table.classNames[wordClass] = name;
        } else {
            Fail(where, "only classes FC, 80, 81, 82 and F8..FF have names");
        }
        table.entries.emplace_back(word, name);
    }
    if (table.product < 0 || table.major < 0) Fail(path, "the product and the version must be given");

    for (std::uint8_t c : kListClasses) {
        auto& names = table.lists[c];
        for (const auto& [index, name] : byIndex[c]) {
            if (index != static_cast<int>(names.size())) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "%02X%02X", c, static_cast<unsigned>(names.size()));
                Fail(path, std::string("the list has a gap: ") + buffer + " is not named");
            }
            names.push_back(name);
        }
    }
    std::size_t classes = 0;
    while (classes < std::size(kClassOrder) && table.classNames.count(kClassOrder[classes])) ++classes;
    if (classes < 3) Fail(path, "the classes FF, FE and FD must be named");
    if (classes != table.classNames.size()) {
        Fail(path, "the classes are named in the order FF, FE, FD, FB, FA, F9, F8 without a gap");
    }
    return table;
}

void Put16(std::string& out, std::uint16_t v) {
    std::uint8_t b[2];
    WriteLe16(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}

// A length byte and the name, padded with zeros to the field size (16 in an MRS record,
// 17 in an MRQ record before its word).
void PutName(std::string& out, const std::string& name, std::size_t fieldSize) {
    out += static_cast<char>(name.size());
    out += name;
    out.append(fieldSize - 1 - name.size(), '\0');
}

std::string BuildMrs(const Table& table) {
    quillkit::WpPrefix prefix;
    prefix.magic = quillkit::kWpMagic;
    prefix.bodyOffset = quillkit::kWpPrefixSize;
    prefix.productType = static_cast<std::uint8_t>(table.product);
    prefix.fileType = quillkit::kFileTypeMrs;
    prefix.majorVersion = static_cast<std::uint8_t>(table.major);
    prefix.minorVersion = static_cast<std::uint8_t>(table.minor);
    auto bytes = prefix.ToBytes();
    std::string out(bytes.begin(), bytes.end());

    auto count = [&table](std::uint8_t c) { return static_cast<std::uint16_t>(table.lists.at(c).size()); };
    // Five lists or more: the second header is always written, so the lists 0x81 and
    // 0x82 have their place even when they are empty. Each class beyond three adds one.
    std::uint16_t lists = static_cast<std::uint16_t>(5 + table.classNames.size() - 3);
    for (std::uint16_t w : {lists, count(0xFC), std::uint16_t{0}, count(0x80)}) Put16(out, w);
    out.append(8, '\0');
    for (std::uint16_t w : {std::uint16_t{0}, count(0x81), std::uint16_t{0}, count(0x82)}) Put16(out, w);
    out.append(8, '\0');

    for (std::uint8_t c : kClassOrder) {
        auto it = table.classNames.find(c);
        if (it != table.classNames.end()) PutName(out, it->second, 16);
    }
    for (std::uint8_t c : kListClasses) {
        for (const auto& name : table.lists.at(c)) PutName(out, name, 16);
    }
    return out;
}

std::string BuildMrq(const Table& table) {
    std::string out;
    auto header = [&out](const char* label, std::uint16_t word) {
        PutName(out, label, 17);
        Put16(out, word);
    };
    header("Version", static_cast<std::uint16_t>(table.product * 100 + table.major * 10 + table.minor));
    header("Commands", static_cast<std::uint16_t>(table.lists.at(0xFC).size()));
    header("Keys 80", static_cast<std::uint16_t>(table.lists.at(0x80).size()));
    header("Keys 81", static_cast<std::uint16_t>(table.lists.at(0x81).size()));
    header("Keys 82", static_cast<std::uint16_t>(table.lists.at(0x82).size()));
    for (const auto& [word, name] : table.entries) {
        PutName(out, name, 17);
        Put16(out, word);
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) Fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "Usage: make_name_files NAMES.TXT OUT.MRS OUT.MRQ\n";
        return 1;
    }
    Table table = ReadTable(argv[1]);
    WriteFile(argv[2], BuildMrs(table));
    WriteFile(argv[3], BuildMrq(table));
    return 0;
}
