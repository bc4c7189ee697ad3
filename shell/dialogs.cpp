#include "shell/dialogs.h"

#include <algorithm>

#include "common/dos_names.h"
#include "common/tool_frame.h"
#include "shell/kit/directory_list.h"
#include "shell/kit/entry_screen.h"
#include "shell/kit/window.h"

namespace shell {

namespace {

// The message box for a message of one row; a longer message wraps onto more rows and
// the box grows downwards, as far as the screen allows.
constexpr kit::Rect kMessageBox{10, 10, 70, 14};
// The message's columns in the box: from its second column, one blank left at each side.
constexpr std::size_t kMessageWidth = 59;
constexpr kit::Rect kMaskWindow{18, 10, 54, 13};
constexpr kit::Rect kListWindow{25, 5, 55, 20};
// The mask names a directory of any depth, so it may be longer than a field of the
// settings record.
constexpr std::size_t kMaskCapacity = 255;

// A picked name as the field holds it: the full name, or the name relative to the
// current directory when only that fits; nothing when neither fits.
std::optional<std::string> FieldName(const std::string& full, std::size_t capacity) {
    if (full.size() <= capacity) return full;
    std::string here = CurrentDirectory();
    if (full.compare(0, here.size(), here) == 0 && full.size() - here.size() <= capacity) {
        return full.substr(here.size());
    }
    return std::nullopt;
}

}  // namespace

void Beep(Desktop& desk) { desk.screen.Bell(); }

namespace {

// The message cut into rows of at most kMessageWidth characters, each broken after the
// last blank that lets it fit (a word longer than a row is broken where the row ends).
std::vector<std::u32string> MessageRows(const std::string& text) {
    std::u32string rest = kit::TypedCharacters(text);
    std::vector<std::u32string> rows;
    while (rest.size() > kMessageWidth) {
        std::size_t blank = rest.rfind(U' ', kMessageWidth);
        if (blank == 0 || blank == std::u32string::npos) {
            rows.push_back(rest.substr(0, kMessageWidth));
            rest.erase(0, kMessageWidth);
        } else {
            rows.push_back(rest.substr(0, blank));
            rest.erase(0, blank + 1);
        }
    }
    rows.push_back(rest);
    return rows;
}

// The message box for rows of text, drawn and empty; without room for it, two beeps
// and nothing.
std::unique_ptr<kit::Window> OpenMessageBox(Desktop& desk, std::size_t textRows = 1) {
    kit::Rect interior = kMessageBox;
    interior.bottom += static_cast<int>(textRows) - 1;
    // Below the frame the screen ends: the box grows no further.
    interior.bottom = std::max(kMessageBox.bottom, std::min(interior.bottom, desk.screen.Height() - 1));
    auto box = kit::Window::Create(desk.screen, interior);
    if (!box) {
        Beep(desk);
        Beep(desk);
        return nullptr;
    }
    box->SetInteriorAttr(kMainText);
    box->Draw();
    return box;
}

}  // namespace

void ShowMessage(Desktop& desk, const std::string& text) {
    std::vector<std::u32string> rows = MessageRows(text);
    auto box = OpenMessageBox(desk, rows.size());
    if (!box) return;
    // The rows that fit, a blank row, the request for a key and a blank row.
    int shown = std::min(static_cast<int>(rows.size()), box->Height() - 4);
    for (int row = 0; row < shown; ++row) {
        int col = 2;
        for (char32_t ch : rows[static_cast<std::size_t>(row)]) box->Put(col++, 2 + row, ch, desk.screen.Pick(kMessageText));
    }
    box->WriteCp437(3, shown + 3, "Press Any Key to Continue...", desk.screen.Pick(kMainText));
    desk.screen.HideCursor();
    desk.screen.ReadKey();
}

bool ConfirmOverwrite(Desktop& desk, const std::string& name) {
    if (name == "CON" || name == "PRN") return true;
    if (!quillkit::FileExists(name)) return true;
    auto box = OpenMessageBox(desk);
    if (!box) return true;
    const std::string question = "Output file exists. Overwrite it? (Y/N): ";
    box->WriteCp437(2, 2, question, desk.screen.Pick(kMessageText));
    const kit::Rect& in = box->Interior();
    desk.screen.ShowCursor(in.left + 1 + static_cast<int>(question.size()), in.top + 1);
    for (;;) {
        kit::Key key = desk.screen.ReadKey();
        if (key.Is(kit::Key::Closed)) {
            desk.screen.HideCursor();
            return false;
        }
        unsigned char typed = key.Byte();
        if (typed == 'y' || typed == 'Y' || typed == 'n' || typed == 'N') {
            desk.screen.HideCursor();
            return typed == 'y' || typed == 'Y';
        }
    }
}

std::unique_ptr<kit::EntryScreen> OpenParameterScreen(Desktop& desk, kit::Rect interior, const std::string& title) {
    int error = 0;
    auto entry = kit::EntryScreen::Create(desk.screen, interior, error);
    if (!entry) return nullptr;
    entry->TheWindow().SetHeader(title);
    entry->TheWindow().SetFooter(kParameterKeys);
    entry->SetDelimiters(desk.screen.Mono());
    kit::CommandTable& keys = entry->Commands();
    keys.Bind(kit::Key::F7, kit::Command::Accept);
    keys.Bind(kit::Key::F9, kit::Command::Execute);
    keys.Bind(kit::Key::F5, kit::Command::PickFile);
    keys.Bind(kit::Key::F1, kit::Command::Help);
    return entry;
}

std::string PickMask(const std::string& value, const std::string& extension, const std::string& startDirectory) {
    char last = value.empty() ? '\0' : value.back();
    if (last == ':' || last == '\\' || last == '/') return value + "*." + extension;
    return startDirectory + "*." + extension;
}

void PickFile(Desktop& desk, std::string& value, const std::string& extension, std::size_t capacity) {
    std::string mask = PickMask(value, extension, desk.startDirectory);
    {
        int error = 0;
        auto maskWindow = kit::EntryScreen::Create(desk.screen, kMaskWindow, error);
        if (!maskWindow) return;
        maskWindow->SetUpperCase(true);
        maskWindow->SetDelimiters(desk.screen.Mono());
        maskWindow->SetLeaveOnEnter(true);
        maskWindow->Commands().Bind(kit::Key::F7, kit::Command::Accept);
        maskWindow->AddText(kit::FieldPlace{"Dir", 2, 2, 2, 6}, 30, kMaskCapacity,
                            kit::TextBinding{[&] { return mask; }, [&](const std::string& s) { mask = s; }});
        if (maskWindow->Process() == kit::Command::Closed) return;
    }
    int error = 0;
    auto list = kit::DirectoryList::Create(desk.screen, kListWindow, error);
    if (!list) return;
    // A name that does not fit is refused rather than cut, which would name another file.
    auto fits = [&desk, capacity](const std::string& full) {
        if (FieldName(full, capacity)) return true;
        ShowMessage(desk, "Name too long for this field (" + quillkit::IntToStr(static_cast<long long>(capacity)) +
                              " characters)");
        return false;
    };
    std::optional<std::string> chosen = list->Pick(mask, fits);
    if (chosen) value = *FieldName(*chosen, capacity);
}

}  // namespace shell
