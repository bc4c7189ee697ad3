#include "shell/kit/keys.h"

namespace kit {

const std::vector<KeySequence>& KnownKeySequences() {
    static const std::vector<KeySequence> sequences = {
        // Home and End: vt220 and screen/tmux, rxvt, xterm's normal and application forms.
        {"\x1b[1~", Key::Home}, {"\x1b[7~", Key::Home}, {"\x1b[H", Key::Home}, {"\x1bOH", Key::Home},
        {"\x1b[4~", Key::End}, {"\x1b[8~", Key::End}, {"\x1b[F", Key::End}, {"\x1bOF", Key::End},
        // F1 to F4: vt100's PF keys, the vt220 forms, the Linux console.
        {"\x1bOP", Key::F1}, {"\x1bOQ", Key::F2}, {"\x1bOR", Key::F3}, {"\x1bOS", Key::F4},
        {"\x1b[11~", Key::F1}, {"\x1b[12~", Key::F2}, {"\x1b[13~", Key::F3}, {"\x1b[14~", Key::F4},
        {"\x1b[[A", Key::F1}, {"\x1b[[B", Key::F2}, {"\x1b[[C", Key::F3}, {"\x1b[[D", Key::F4},
        {"\x1b[[E", Key::F5},
        // F5 to F10, as xterm, screen, tmux and vt220 send them.
        {"\x1b[15~", Key::F5}, {"\x1b[17~", Key::F6}, {"\x1b[18~", Key::F7}, {"\x1b[19~", Key::F8},
        {"\x1b[20~", Key::F9}, {"\x1b[21~", Key::F10},
        // The editing pad and the arrows in both cursor-key modes.
        {"\x1b[2~", Key::Insert}, {"\x1b[3~", Key::Delete}, {"\x1b[5~", Key::PageUp}, {"\x1b[6~", Key::PageDown},
        {"\x1b[A", Key::Up}, {"\x1b[B", Key::Down}, {"\x1b[C", Key::Right}, {"\x1b[D", Key::Left},
        {"\x1bOA", Key::Up}, {"\x1bOB", Key::Down}, {"\x1bOC", Key::Right}, {"\x1bOD", Key::Left},
        {"\x1b[Z", Key::BackTab},
    };
    return sequences;
}

std::size_t EscapeSequenceLength(std::string_view afterEsc) {
    if (afterEsc.empty() || afterEsc[0] == '\x1b') return 0;
    if (afterEsc[0] == '[') {
        // "[[" starts the Linux console's function keys, one letter follows.
        if (afterEsc.size() >= 2 && afterEsc[1] == '[') return afterEsc.size() >= 3 ? 3 : 0;
        // Parameters and intermediates (0x20..0x3F), then one final byte (0x40..0x7E).
        std::size_t i = 1;
        while (i < afterEsc.size() && afterEsc[i] >= 0x20 && afterEsc[i] <= 0x3F) ++i;
        return i < afterEsc.size() ? i + 1 : 0;
    }
    if (afterEsc[0] == 'O') {
        // A single shift may carry a modifier digit first (ESC O 5 P).
        std::size_t i = 1;
        while (i < afterEsc.size() && afterEsc[i] >= '0' && afterEsc[i] <= '9') ++i;
        return i < afterEsc.size() ? i + 1 : 0;
    }
    // Alt with a key: the one character (a UTF-8 character counts whole).
    auto lead = static_cast<unsigned char>(afterEsc[0]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length <= afterEsc.size() ? length : 0;
}

}  // namespace kit
