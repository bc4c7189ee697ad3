// Makes the manual Quillkit.Doc from its source: UTF-8 text with LF line ends becomes
// code page 437 with CR LF. A line longer than 78 columns or a character that code page
// 437 lacks is refused with its line number, so the manual always fits the browser.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/code_page.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_manual SOURCE Quillkit.Doc\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_manual: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream out;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::optional<std::string> cp437 = quillkit::Utf8ToCp437(line);
        if (!cp437) {
            std::cerr << argv[1] << ":" << number << ": a character that code page 437 does not have\n";
            return 1;
        }
        if (cp437->size() > 78) {
            std::cerr << argv[1] << ":" << number << ": " << cp437->size() << " columns, at most 78\n";
            return 1;
        }
        out << *cp437 << "\r\n";
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::cerr << "make_manual: cannot write " << argv[2] << "\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
