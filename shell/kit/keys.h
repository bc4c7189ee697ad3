// The escape sequences that terminals send for the keys the shell uses, beyond what a
// terminal's own description may list: the Home, End and function-key forms of xterm,
// screen and tmux, vt100 and vt220, and the Linux console. An escape sequence that is
// none of them is read whole, so that it is one ignored key and not an Esc followed by
// stray characters.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "shell/kit/screen.h"

namespace kit {

struct KeySequence {
    const char* bytes;   // starting with the Esc
    Key::Kind kind;
};

const std::vector<KeySequence>& KnownKeySequences();

// The length of the sequence that the bytes after an Esc begin with, once they hold all
// of it: a control sequence ("[", parameters, a final byte), a single shift ("O" and
// one byte), or one character (Alt with a key). 0 while more bytes are needed, and for
// another Esc (the first Esc was then a key of its own).
std::size_t EscapeSequenceLength(std::string_view afterEsc);

}  // namespace kit
