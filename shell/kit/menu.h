// A vertical menu in a framed window: one item per row, each with a highlighted
// selection letter that chooses it, a help hook called whenever the highlight moves,
// and an error routine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/kit/commands.h"
#include "shell/kit/window.h"

namespace kit {

struct MenuItem {
    std::string text;           // code page 437
    int key = 0;                // what the caller gets back when the item is chosen
    std::size_t letterAt = 0;   // index of the selection letter in the text
    std::string help;
};

struct MenuResult {
    Command command = Command::None;
    int key = 0;                // the chosen item's key, for Select
};

class Menu {
public:
    // Nothing when the window does not fit; the error number is then kNoRoom.
    static std::unique_ptr<Menu> Create(Screen& screen, Rect interior, FrameChars frame, int& error);
    Menu(std::unique_ptr<Window> window);

    void AddItem(MenuItem item) { items_.push_back(std::move(item)); }
    // 0 when every item has a selection letter inside its text and no two letters are
    // the same (ignoring case), else the kit's error number.
    int Check() const;
    CommandTable& Commands() { return commands_; }
    // Called with the highlighted item whenever the highlight moves (nullptr: none).
    void SetHelpHook(std::function<void(const MenuItem*)> hook) { helpHook_ = std::move(hook); }
    void SetErrorRoutine(std::function<void(int)> routine) { errorRoutine_ = std::move(routine); }

    void Draw();
    void Erase() { window_->Erase(); }
    // Lets the user work the menu until a command; the highlight stays where it was
    // for the next call.
    MenuResult Process();
    const MenuItem* Current() const;

private:
    void DrawItem(std::size_t index);
    void MoveTo(std::size_t index);
    void Report(int error);

    std::unique_ptr<Window> window_;
    std::vector<MenuItem> items_;
    CommandTable commands_;
    std::function<void(const MenuItem*)> helpHook_;
    std::function<void(int)> errorRoutine_;
    std::size_t current_ = 0;
};

}  // namespace kit
