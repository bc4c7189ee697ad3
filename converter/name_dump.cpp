#include "converter/name_dump.h"

namespace converter {

void WriteNameDump(const quillkit::KeyNameTable& table, std::ostream& out) {
    // Class names keep their separator inside the braces ("{VAR }").
    table.ForEachName([&out](const std::string& name, std::uint16_t) { out << "{" << name << "}\r\n"; });
}

}  // namespace converter
