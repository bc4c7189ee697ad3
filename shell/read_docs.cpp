/*
 * Finds the manual on disk and shows it in a text browser until the user leaves. ReadDocs creates
 * the browser first, then has FindManual search the current directory, the program's directory and
 * PATH, and opens the hit. While the browser runs, its callbacks come back here: AskOnTopRow edits
 * an answer on row 1, and the file picker supplies a new name. Those callbacks hold a reference to
 * the desk, so the desk must outlive the browser.
 */
#include "shell/read_docs.h"

#include <cstdlib>

#include "common/dos_names.h"
#include "shell/dialogs.h"
#include "shell/executor.h"
#include "shell/kit/entry_screen.h"
#include "shell/kit/text_browser.h"

namespace shell {

namespace {

// The manual in a directory, found whatever the case of its name.
std::optional<std::string> ManualIn(const std::string& directory) {
    // An empty directory gives the bare name, thus the current directory; joining it with "/"
    // would look in the root instead.
    std::string name = directory.empty() ? std::string(kManualName) : directory + "/" + kManualName;
    if (!quillkit::FileExists(name)) return std::nullopt;
    return quillkit::FullName(quillkit::ResolveName(name));
}

void BlankTopRow(Desktop& desk) {
    desk.screen.Fill(kit::Rect{1, 1, desk.screen.Width(), 1}, U' ', desk.screen.Pick(kMainText));
}

}  // namespace

std::optional<std::string> FindManual(const std::string& ownDirectory, const std::string& path) {
    if (auto here = ManualIn("")) return here;
    // With no directory known, ManualIn would only repeat the current directory.
    if (!ownDirectory.empty()) {
        if (auto beside = ManualIn(ownDirectory)) return beside;
    }
    // An empty or relative entry would mean the current directory, searched first.
    for (const std::string& dir : SearchDirectories(path)) {
        if (auto onPath = ManualIn(dir)) return onPath;
    }
    return std::nullopt;
}

bool AskOnTopRow(Desktop& desk, const std::string& question, std::string& answer, std::size_t maxLength) {
    BlankTopRow(desk);
    bool accepted = false;
    {
        auto row = kit::Window::Create(desk.screen, kit::Rect{1, 1, desk.screen.Width(), 1}, false);
        if (!row) return false;
        row->SetInteriorAttr(kMainText);
        kit::EntryScreen editor(std::move(row));
        editor.SetLeaveOnEnter(true);
        editor.SetDelimiters(desk.screen.Mono());
        // The question fills columns 1 to its length and the field follows at once: 10 characters
        // put it at column 11, or at 12 on a mono screen, where delimiters are on.
        int column = static_cast<int>(question.size()) + 1 + (desk.screen.Mono() ? 1 : 0);
        editor.AddText({question, 1, 1, 1, column}, 40, maxLength,
                       {[&] { return answer; }, [&](const std::string& s) { answer = s; }});
        // The field's setter writes straight into answer, so leaving without Done needs this copy
        // to undo the edit.
        std::string before = answer;
        kit::Command command = editor.Process();
        accepted = command == kit::Command::Done;
        if (!accepted) answer = before;
    }
    BlankTopRow(desk);
    return accepted;
}

void ReadDocs(Desktop& desk) {
    kit::Screen& screen = desk.screen;
    int error = 0;
    auto browser = kit::TextBrowser::Create(screen, kit::Rect{2, 3, screen.Width() - 1, screen.Height() - 1}, error);
    if (!browser) {
        ShowMessage(desk, "File browse failure");
        return;
    }
    const char* path = std::getenv("PATH");
    std::string own =
        desk.programFile.empty() ? quillkit::ProgramDirectory() : quillkit::DirectoryPart(desk.programFile);
    // getenv returns null when PATH is unset, and a std::string must not be built from null.
    std::optional<std::string> manual = FindManual(own, path ? path : "");
    if (!manual) {
        browser.reset();
        ShowMessage(desk, std::string("Unable to find ") + kManualName);
        return;
    }
    std::string message;
    if (!browser->Open(*manual, message)) {
        browser.reset();
        ShowMessage(desk, message);
        return;
    }
    browser->Commands().Bind(kit::Key::F5, kit::Command::NewFile);
    browser->SetPrompt([&desk](const std::string& question, std::string& answer, std::size_t maxLength) {
        return AskOnTopRow(desk, question, answer, maxLength);
    });
    browser->SetFileName([&desk](std::string& name) {
        name = desk.startDirectory;
        PickFile(desk, name, "*", 255);
        return true;
    });
    // Other commands only send control back into the browser; these three end it.
    for (;;) {
        kit::Command command = browser->Process();
        if (command == kit::Command::Quit || command == kit::Command::Closed || command == kit::Command::Error) break;
    }
    browser.reset();
    BlankTopRow(desk);
}

}  // namespace shell
