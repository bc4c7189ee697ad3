// Values kept for the rest of the process. A run ends right after its output is
// written, and the system takes back the memory of many thousands of small strings at
// once, faster than freeing them one by one would.
#pragma once

#include <utility>
#include <vector>

namespace quillkit_cli {

// The place of everything kept, so that a leak checker sees it held.
inline std::vector<const void*>& KeptValues() {
    static auto* kept = new std::vector<const void*>;
    return *kept;
}

// A new value made of these arguments, never destroyed.
template <typename T, typename... Arguments>
T& MadeUntilExit(Arguments&&... arguments) {
    T* made = new T(std::forward<Arguments>(arguments)...);
    KeptValues().push_back(made);
    return *made;
}

template <typename T>
T& KeptUntilExit(T&& value) {
    return MadeUntilExit<T>(std::forward<T>(value));
}

}  // namespace quillkit_cli
