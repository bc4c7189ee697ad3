#include "converter/name_dump.h"

#include "common/code_page.h"

namespace converter {

void WriteNameDump(const quillkit::KeyNameTable& table, std::ostream& out, bool utf8) {
    // Class names keep their separator inside the braces ("{VAR }").
    table.ForEachName([&out, utf8](const std::string& name, std::uint16_t) {
        if (utf8)
            out << "{" << quillkit::Cp437ToUtf8(name) << "}\n";
        else
            out << "{" << name << "}\r\n";
    });
}

}  // namespace converter
