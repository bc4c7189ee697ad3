// An entry screen: a framed window holding static texts and fields (text, choice,
// yes/no and character fields), each with a prompt at one position and its value at
// another. The fields are bound to the caller's values through a getter and a setter, so
// every value the user leaves is stored at once. Hooks run before a field is edited and
// after it has been left; command keys end the editing and tell the caller what to do.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/kit/commands.h"
#include "shell/kit/window.h"

namespace kit {

struct TextBinding {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
};

struct IndexBinding {
    std::function<int()> get;
    std::function<void(int)> set;
};

// A choice routine: from the current index and a step (+1 or -1), the new index.
using ChoiceRoutine = std::function<int(int index, int step)>;

// The usual choice routine: steps through count choices and wraps at both ends.
ChoiceRoutine WrappingChoice(int count);

struct FieldPlace {
    std::string prompt;   // code page 437
    int promptRow = 1, promptCol = 1;
    int row = 1, col = 1;
};

class EntryScreen {
public:
    // Nothing when the framed window does not fit on the screen (error kNoRoom).
    static std::unique_ptr<EntryScreen> Create(Screen& screen, Rect interior, int& error);
    explicit EntryScreen(std::unique_ptr<Window> window);

    Window& TheWindow() { return *window_; }
    CommandTable& Commands() { return commands_; }

    // Fields added while the option is on upper-case every character typed into them.
    void SetUpperCase(bool on) { upperCase_ = on; }
    // Shows every field's value between "[" and "]" (the monochrome form).
    void SetDelimiters(bool on) { delimiters_ = on; }
    // Enter on the last field leaves the screen with Command::Done (one-field dialogs).
    void SetLeaveOnEnter(bool on) { leaveOnEnter_ = on; }
    void SetBeforeEdit(std::function<void(int field)> hook) { beforeEdit_ = std::move(hook); }
    void SetAfterEdit(std::function<void(int field)> hook) { afterEdit_ = std::move(hook); }

    void AddStatic(int row, int col, const std::string& text);
    // Each Add returns the field's number: fields count from 0 in the order added.
    int AddText(const FieldPlace& place, int width, std::size_t maxLength, TextBinding value);
    int AddChoice(const FieldPlace& place, int width, std::vector<std::string> names, IndexBinding value,
                  ChoiceRoutine routine);
    int AddYesNo(const FieldPlace& place, IndexBinding value);
    // A character whose code lies in 1..254, shown and stored as a code page 437 byte.
    int AddCharacter(const FieldPlace& place, IndexBinding value);

    void Protect(int field, bool on);
    bool Protected(int field) const;
    int CurrentField() const { return current_; }
    void SetCurrentField(int field) { current_ = field; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }

    void Draw();
    void Erase() { window_->Erase(); }
    void RedrawField(int field);
    void RedrawFields();
    // Lets the user edit until a command key; the value being edited is stored first.
    // Accept, Execute and Done run the after-edit hook of the current field too, so the
    // caller sees the values as they stand once that field has been left.
    Command Process();

private:
    enum class Kind { Text, Choice, YesNo, Character };
    struct Field {
        Kind kind = Kind::Text;
        FieldPlace place;
        int width = 1;
        std::size_t maxLength = 0;
        bool upperCase = false;
        bool isProtected = false;
        TextBinding text;
        IndexBinding index;
        std::vector<std::string> names;
        ChoiceRoutine routine;
    };
    struct Static {
        int row, col;
        std::string text;
    };

    static Field NewField(Kind kind, const FieldPlace& place, int width, std::size_t maxLength);
    int Add(Field field);
    void DrawField(int field, bool editing, const std::string* editText = nullptr, std::size_t cursor = 0);
    // Edits one field; returns the key that ended the editing.
    Key EditField(int field);
    Key EditText(int field);
    int NextOpen(int from, int step) const;

    std::unique_ptr<Window> window_;
    CommandTable commands_;
    std::vector<Field> fields_;
    std::vector<Static> statics_;
    bool upperCase_ = false;
    bool delimiters_ = false;
    bool leaveOnEnter_ = false;
    std::function<void(int)> beforeEdit_;
    std::function<void(int)> afterEdit_;
    int current_ = 0;
    std::size_t scroll_ = 0;
};

}  // namespace kit
