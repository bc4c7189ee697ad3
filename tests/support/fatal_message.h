// The message a piece of code ends the run with, for tests of fatal errors.
#pragma once

#include <functional>
#include <string>

#include "common/tool_frame.h"

namespace quillkit::testing {

inline std::string FatalMessageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const FatalStop& stop) {
        return stop.message;
    }
    return "(no fatal error)";
}

}  // namespace quillkit::testing
