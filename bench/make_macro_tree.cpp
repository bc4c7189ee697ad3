// Writes an archive of small macros for the archive benchmark:
//     make_macro_tree DIRECTORY [COUNT] [BODY_BYTES]
// COUNT macros (default 10,000) with bodies of BODY_BYTES (default 4,000), a hundred to a
// folder, each body different.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "support/benchmark_macro.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_macro_tree DIRECTORY [COUNT] [BODY_BYTES]\n";
        return 2;
    }
    std::string dir = argv[1];
    int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    std::size_t bodyBytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 4000;
    ::mkdir(dir.c_str(), 0777);
    for (int i = 0; i < count; ++i) {
        char folder[32], name[32];
        std::snprintf(folder, sizeof folder, "/F%03d", i / 100);
        std::snprintf(name, sizeof name, "/M%05d.WPM", i);
        ::mkdir((dir + folder).c_str(), 0777);
        std::ofstream(dir + folder + name, std::ios::binary)
            << quillkit::testing::ArchiveMacroBytes(bodyBytes, static_cast<unsigned>(i), "Macro " + std::to_string(i));
    }
    return 0;
}
