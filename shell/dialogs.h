// The small dialogs that every part of the shell uses: the message box, the beep, the
// question before an existing output file is overwritten, and the F5 file pick.
#pragma once

#include <string>

#include "shell/desktop.h"
#include "shell/kit/entry_screen.h"

namespace shell {

// A framed box (columns 10 to 70, rows 10 to 14) with the text and "Press Any Key to
// Continue..."; waits for a key and takes the box away. A text longer than a row of 59
// columns wraps at blanks onto further rows, and the box grows downwards by as many
// (up to the bottom of the screen). Two beeps instead when the box cannot be opened.
void ShowMessage(Desktop& desk, const std::string& text);

// The terminal's bell.
void Beep(Desktop& desk);

// True when the output may be written: the name is "CON" or "PRN", no file of that name
// exists, or the user answers Y to "Output file exists. Overwrite it? (Y/N): ".
bool ConfirmOverwrite(Desktop& desk, const std::string& name);

// Lets the user pick a file for a field: first the mask (the field's directory, or the
// start directory, with "*." and the extension) in a small entry window, then the
// directory list. The field becomes the chosen file's full name; it stays as it was when
// nothing is chosen. A chosen name longer than the field can hold is given relative to
// the current directory when that fits, else refused with a message and the list stays.
void PickFile(Desktop& desk, std::string& value, const std::string& extension, std::size_t capacity = 79);

// Opens a parameter screen's entry window and gives it what every parameter screen has:
// the keys F7 (accept all), F9 (execute), F5 (pick a file) and F1 (read the manual), the
// title in the top border, the key line in the bottom border, "[" "]" around the fields
// on a monochrome display and the shell's upper-case option off. Nothing when the
// window cannot be opened; the caller then shows "Failure.  Insufficient memory?".
std::unique_ptr<kit::EntryScreen> OpenParameterScreen(Desktop& desk, kit::Rect interior, const std::string& title);

// The line in the bottom border of every parameter screen.
inline constexpr const char* kParameterKeys = " f1=help, f7=accept all f9=execute ";

// The mask the pick starts with.
std::string PickMask(const std::string& value, const std::string& extension, const std::string& startDirectory);

}  // namespace shell
