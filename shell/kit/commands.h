// The commands that the kit's components return to their caller, and the command
// tables that bind keys to them. Each component has its defaults; the shell adds its own
// bindings (F1, F5, F7, F9) on top.
#pragma once

#include <map>

#include "shell/kit/screen.h"

namespace kit {

enum class Command {
    None,
    Select,     // a menu item or list entry chosen
    Quit,       // leave the component (Esc by default)
    Help,       // read the manual
    Accept,     // accept all the values and leave
    Execute,    // run the tool
    PickFile,   // pick a file for the current field
    NewFile,    // the browser opens another file
    Done,       // an entry screen left by Enter on its last field
    Error,      // the component could not work; its error number tells why
    Closed,     // the input ended
};

class CommandTable {
public:
    void Bind(Key::Kind key, Command command) { bindings_[key] = command; }
    Command Find(Key::Kind key) const {
        auto it = bindings_.find(key);
        return it == bindings_.end() ? Command::None : it->second;
    }

private:
    std::map<Key::Kind, Command> bindings_;
};

}  // namespace kit
