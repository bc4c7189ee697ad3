// The tools start without the dynamic loader: each is one static program with no
// interpreter to load, at a fixed address unless it was linked position-independent.
#include <gtest/gtest.h>

#include <elf.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace quillkit::testing {
namespace {

struct ProgramHeaders {
    bool read = false;
    std::uint16_t type = 0;   // ET_EXEC or ET_DYN
    bool interpreter = false;
    bool dynamic = false;
};

ProgramHeaders ReadProgramHeaders(const std::string& path) {
    ProgramHeaders result;
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return result;
    if (std::string(reinterpret_cast<const char*>(header.e_ident), 4) != "\x7F" "ELF" ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return result;
    result.type = header.e_type;
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry{};
        if (!in.read(reinterpret_cast<char*>(&entry), sizeof entry)) return result;
        result.interpreter |= entry.p_type == PT_INTERP;
        result.dynamic |= entry.p_type == PT_DYNAMIC;
    }
    result.read = true;
    return result;
}

#if defined(QUILLKIT_STATIC_TOOLS)
constexpr bool kStaticTools = true;
#else
constexpr bool kStaticTools = false;
#endif
#if defined(QUILLKIT_STATIC_PIE_TOOLS)
constexpr bool kFixedAddress = false;
#else
constexpr bool kFixedAddress = true;
#endif

TEST(ProgramLink, TheToolsNeedNoLoader) {
    if (!kStaticTools) GTEST_SKIP() << "the tools are linked against the shared libraries in this build";
    for (const char* tool : {"tarvessa", "pelloc", "glimmar", "sporrald", "dunmorex", "quellim", "frelnick", "quillkit"}) {
        const ProgramHeaders headers = ReadProgramHeaders(ProgramFile(tool));
        ASSERT_TRUE(headers.read) << tool;
        EXPECT_FALSE(headers.interpreter) << tool;
        if (!kFixedAddress) continue;
        // Nothing to relocate at the start: a fixed address and no dynamic section.
        EXPECT_EQ(headers.type, ET_EXEC) << tool;
        EXPECT_FALSE(headers.dynamic) << tool;
    }
}

}  // namespace
}  // namespace quillkit::testing
