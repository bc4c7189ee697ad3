// The dump mode: every name of the name table, in name order, one "{name}" a line;
// with utf8 the names in UTF-8 and the lines ended by LF.
#pragma once

#include <ostream>

#include "common/name_table.h"

namespace converter {

void WriteNameDump(const quillkit::KeyNameTable& table, std::ostream& out, bool utf8 = false);

}  // namespace converter
