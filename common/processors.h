// How many processors a run may use, for the programs that work a big input on threads.
#pragma once

namespace quillkit {

// The processors this run may use (its affinity), at least 1.
unsigned UsableProcessors();

}  // namespace quillkit
