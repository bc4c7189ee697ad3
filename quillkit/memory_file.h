// Files that live in memory only, for conversions checked or shown without writing
// anything to disk: the readers take a file, so the text goes into one and back.
#pragma once

#include <cstddef>
#include <string>

#include "common/binary_file.h"
#include "common/tool_frame.h"

namespace quillkit_cli {

// An empty file in memory (memfd), else an unnamed temporary file; a run-time error
// when neither can be made.
quillkit::BinaryFile MemoryFile();

// Empties a file and sets it to offset 0.
void Rewrite(quillkit::BinaryFile& file);

// Writes the output buffer's blocks into a file.
class FileSink : public quillkit::OutputSink {
public:
    explicit FileSink(quillkit::BinaryFile& file) : file_(file) {}
    void Write(const void* data, std::size_t count) override { file_.Write(data, count); }

private:
    quillkit::BinaryFile& file_;
};

// Collects the output buffer's blocks in a string.
class StringSink : public quillkit::OutputSink {
public:
    void Write(const void* data, std::size_t count) override { bytes.append(static_cast<const char*>(data), count); }
    std::string bytes;
};

}  // namespace quillkit_cli
