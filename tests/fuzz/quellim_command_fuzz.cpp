// Quellim's command-file parser under libFuzzer: the file is read line by line, each
// line cut to 255 characters, and each line gives a job's names and values (or the
// switch error). Values hold at most 100 characters.
#include <cstdlib>
#include <sstream>

#include "assign/quellim.h"
#include "common/binary_file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    BinaryFile file = fuzz::FileHolding(data, size);
    LineReader lines(file, {assign::kLineCapacity, false});
    std::string line;
    assign::Assignments assignments;
    while (lines.Next(line)) {
        if (line.size() > assign::kLineCapacity) std::abort();
        try {
            assign::ParseCommandLine(line, assignments);
            assign::RefusedValue(assignments);
        } catch (const FatalStop&) {
        }
        for (const std::string& value : assignments.values)
            if (value.size() > assign::kValueCapacity) std::abort();
    }
    return 0;
}
