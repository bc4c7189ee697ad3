#include "shell/shell_settings.h"

namespace shell {

namespace {
// Initialised at compile time, so the record lies in the program file's data in one
// piece, marker first; Clone finds it there and overwrites it.
constinit ShellSettings gSettings = InitialSettings();
}  // namespace

ShellSettings& Settings() { return gSettings; }

const std::uint8_t* RecordBytes(const ShellSettings& settings) {
    return reinterpret_cast<const std::uint8_t*>(&settings);
}

}  // namespace shell
