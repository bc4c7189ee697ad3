// The options and configuration-file reader under libFuzzer, as the converter reads
// them. The input is up to seven command-line parameters, each ended by a line feed
// (their count in the first byte), and then the configuration file. A message echoes
// at most the first 255 characters of an option.
#include <cstdlib>

#include "common/options.h"
#include "converter/tarvessa.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzDir dir;
    if (size < 1) return 0;
    std::size_t at = 1;
    Args args;
    for (int count = data[0] & 7; count > 0 && at < size; --count) {
        std::size_t end = at;
        while (end < size && data[end] != '\n') ++end;
        std::string parameter(reinterpret_cast<const char*>(data + at), end - at);
        // A parameter naming a configuration file names the fuzzed one or a missing one.
        if (parameter.size() >= 2 && (parameter[1] == 'c' || parameter[1] == 'C'))
            parameter = parameter.substr(0, 2) + (parameter.size() > 2 && parameter[2] == '!' ? dir / "NONE.CFG" : dir / "TARVESSA.CFG");
        args.push_back(parameter);
        at = end + 1;
    }
    dir.Write("TARVESSA.CFG", data + std::min(at, size), size - std::min(at, size));
    fuzz::QuietStdOut quiet;
    try {
        converter::Settings settings;
        converter::ReadSettings(args, settings, dir.Path());
    } catch (const FatalStop& stop) {
        const std::string prefix = "Error in command line or CFG file: ";
        if (stop.message.compare(0, prefix.size(), prefix) == 0 &&
            stop.message.size() > prefix.size() + kOptionEchoCapacity)
            std::abort();
    }
    return 0;
}
