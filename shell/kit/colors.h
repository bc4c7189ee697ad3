// The one colour set of the kit's frames, headers, menus, fields and lists, each with
// its colour attribute (windows on a blue background) and its monochrome attribute.
#pragma once

#include "shell/kit/screen.h"

namespace kit {

struct ColorSet {
    AttrPair frame{0x1B, 0x07};          // light cyan on blue
    AttrPair header{0x1F, 0x0F};         // bright white on blue
    AttrPair interior{0x1E, 0x07};       // the window's own text
    AttrPair item{0x1F, 0x07};           // a menu item or list entry
    AttrPair selectedItem{0x71, 0x70};   // the highlighted item
    AttrPair letter{0x1E, 0x0F};         // the selection letter of an item
    // In monochrome the highlighted item is reverse video; its letter is bright normal
    // video so that it still stands out.
    AttrPair selectedLetter{0x74, 0x0F};
    AttrPair prompt{0x1B, 0x07};         // a field's prompt and static texts
    AttrPair field{0x1F, 0x0F};          // a field's value
    AttrPair currentField{0x3F, 0x70};   // the field being edited
    AttrPair protectedField{0x17, 0x07};
    AttrPair delimiter{0x1B, 0x07};      // "[" and "]" around fields
};

// The shell's colour set: the kit has one for all its windows.
const ColorSet& Colors();

}  // namespace kit
