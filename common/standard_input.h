// Standard input as an input file: a pipe (git show HEAD:A.WPM | tarvessa /i- ...) is
// copied into an unnamed temporary file, so that it is read with the same checks and
// messages as any file, in bounded memory, however long it is.
#pragma once

#include <optional>
#include <string>

#include "common/binary_file.h"

namespace quillkit {

// Whether a name stands for standard input: "-", "/dev/stdin", "/dev/fd/0" and
// "/proc/self/fd/0".
bool NamesStandardInput(const std::string& name);

// Copies everything the descriptor gives, to its end, into an unnamed temporary file
// (in TMPDIR, else /tmp) and returns that file at offset 0. Nothing, with errno set,
// when no temporary can be made or a read or write fails.
std::optional<BinaryFile> SpoolToTemporary(int fd);

// OpenForRead, except that a name standing for standard input gives the spooled input.
std::optional<BinaryFile> OpenInput(const std::string& name);

}  // namespace quillkit
