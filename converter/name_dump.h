// The dump mode: every name of the name table, in name order, one "{name}" a line.
#pragma once

#include <ostream>

#include "common/name_table.h"

namespace converter {

void WriteNameDump(const quillkit::KeyNameTable& table, std::ostream& out);

}  // namespace converter
