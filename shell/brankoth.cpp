/*
 * Runs a full-screen menu from which the user opens parameter screens, the documentation, a
 * DOS-style shell or the settings cloner. Run opens the terminal screen, arranges for child
 * programs to borrow it, and passes a Desktop to RunShell. RunShell builds the title, menu and
 * help windows and loops: draw, wait for a choice, erase, then call the function registered for
 * the chosen key. That table is shared with SetMenuFunction, which can replace its entries.
 */
#include "shell/brankoth.h"

#include <clocale>
#include <cstdlib>
#include <map>

#include "common/dos_names.h"
#include "shell/dialogs.h"
#include "shell/dos_shell.h"
#include "shell/parameter_screens.h"
#include "shell/read_docs.h"
#include "shell/kit/curses_screen.h"
#include "shell/kit/menu.h"
#include "shell/kit/window.h"
#include "shell/settings_cloner.h"
#include "shell/shell_settings.h"

namespace shell {

namespace {

// Corners are left, top, right, bottom, counted from 1. Rows 2 to 6 give the five rows that
// DrawTitle fills: the years and four notice lines.
constexpr kit::Rect kTitleWindow{2, 2, 40, 6};
constexpr kit::Rect kMenuWindow{35, 7, 45, 17};
constexpr int kHelpRow = 24;
// The screen the shell draws on, in the middle of a terminal that is larger.
constexpr int kScreenWidth = 80, kScreenHeight = 25;

// The maker's notice of the title window: the years, then the name and address.
constexpr const char* kNoticeYears = "(C) 2026 The Quillkit Project";
constexpr const char* kNoticeLines[4] = {
    "The Quillkit Project",
    "12 Tilde Row",
    "Inkwell, IN 46000",
    "Made for macro writers",
};

// The prompt text of the DOS shell, made once before the menu loop.
std::string gDosPrompt;

// The table is built on the first call, so SetMenuFunction can be used at any time without
// depending on the order in which globals are set up.
std::map<int, MenuFunction>& MenuFunctions() {
    static std::map<int, MenuFunction> functions = {
        {kQuellimItem, QuellimScreen},
        {kTarvessaItem, TarvessaScreen},
        {kDunmorexItem, DunmorexScreen},
        {kSporraldItem, SporraldScreen},
        {kFrelnickItem, FrelnickScreen},
        {kGlimmarItem, GlimmarScreen},
        {kPellocItem, PellocScreen},
        {kCloneItem,
         [](Desktop& desk) {
             ShowMessage(desk, CloneSettings(desk.programFile, RecordBytes(Settings()), kSettingsSize));
         }},
        {kReadDocsItem, ReadDocs},
        {kDosShellItem, [](Desktop& desk) { DosShell(desk, gDosPrompt); }},
    };
    return functions;
}

// A key without an entry, or with an empty function, does nothing, and the menu simply comes back.
void RunMenuFunction(Desktop& desk, int key) {
    auto& functions = MenuFunctions();
    auto it = functions.find(key);
    if (it != functions.end() && it->second) it->second(desk);
}

void DrawTitle(Desktop& desk, kit::Window& title) {
    kit::Attr main = desk.screen.Pick(kMainText);
    title.DrawFrame();
    title.Clear(main);
    title.WriteCp437(1, 1, kNoticeYears, main);
    for (int i = 0; i < 4; ++i) title.WriteCp437(3, 2 + i, kNoticeLines[i], main);
}

}  // namespace

// Only the first argument counts, and only its first two characters: /M, -m and /mono all switch
// to mono, while a lone / is too short.
bool MonoSwitch(const quillkit::Args& args) {
    if (args.empty() || args[0].size() < 2) return false;
    const std::string& first = args[0];
    return (first[0] == '/' || first[0] == '-') && (first[1] == 'M' || first[1] == 'm');
}

// Adds or replaces the entry; an empty function turns the item off.
void SetMenuFunction(int key, MenuFunction function) { MenuFunctions()[key] = std::move(function); }

// The result is exactly width characters, so it covers the help shown before. Longer text is cut
// at the right, and an odd space falls there too: four characters in width 9 get 2 blanks before
// and 3 after. A width of zero or less gives an empty line.
std::string CenteredHelp(const std::string& text, int width) {
    std::string line(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    std::string shown = text.substr(0, line.size());
    line.replace((line.size() - shown.size()) / 2, shown.size(), shown);
    return line;
}

int RunShell(Desktop& desk) {
    kit::Screen& screen = desk.screen;
    kit::Attr main = screen.Pick(kMainText);
    screen.Fill(screen.Whole(), U' ', main);

    auto title = kit::Window::Create(screen, kTitleWindow);
    if (!title) quillkit::FatalError("Error starting program");
    title->SetHeader(" Brankoth Version 1.1 ");

    int error = 0;
    auto menu = kit::Menu::Create(screen, kMenuWindow, kit::kDoubleTopFrame, error);
    if (menu) {
        for (const MainMenuItem& item : kMainMenu) menu->AddItem({item.text, item.key, item.letterAt, item.help});
        // Checked once all items are in, so that a faulty menu ends the program before it is
        // drawn.
        error = menu->Check();
    }
    if (error != 0) quillkit::FatalError("Error initializing menu: " + quillkit::IntToStr(error));
    menu->Commands().Bind(kit::Key::F1, kit::Command::Help);
    menu->Commands().Bind(kit::Key::F7, kit::Command::Quit);
    menu->SetErrorRoutine([&desk](int number) {
        Beep(desk);
        ShowMessage(desk, "Menu error " + quillkit::IntToStr(number));
    });

    auto helpLine = kit::Window::Create(screen, kit::Rect{1, kHelpRow, screen.Width(), kHelpRow}, false);
    if (!helpLine) quillkit::FatalError("Error initializing help line: " + quillkit::IntToStr(kit::kNoRoom));
    helpLine->SetInteriorAttr(kMainText);
    // Called with no item, the hook writes a blank line, which clears the old help.
    menu->SetHelpHook([&](const kit::MenuItem* item) {
        helpLine->WriteCp437(1, 1, CenteredHelp(item ? item->help : "", helpLine->Width()), main);
    });

    // Must be set before the loop, because the DOS shell item reads it when chosen.
    gDosPrompt = DosPromptText(std::getenv("PROMPT"));
    for (bool running = true; running;) {
        // Everything is drawn anew on each pass and erased in the opposite order before the choice
        // is acted on, so the chosen function starts without the menu windows on the screen.
        DrawTitle(desk, *title);
        helpLine->Draw();
        menu->Draw();
        kit::MenuResult result = menu->Process();
        menu->Erase();
        helpLine->Erase();
        title->Erase();
        switch (result.command) {
            case kit::Command::Select:
                if (result.key == kQuitItem) running = false;
                else RunMenuFunction(desk, result.key);
                break;
            // F1 opens the same function as the documentation item.
            case kit::Command::Help: RunMenuFunction(desk, kReadDocsItem); break;
            case kit::Command::Quit:
            case kit::Command::Closed: running = false; break;
            default: break;
        }
    }
    // Leaves a blank screen with the cursor at the top left; Update comes last so that it takes in
    // all these changes.
    screen.Fill(screen.Whole(), U' ', 0x07);
    screen.MoveCursor(1, 1);
    screen.HideCursor();
    screen.Update();
    return 0;
}

int Run(const quillkit::Args& args) {
    // Takes the character set from the environment; curses needs this before it starts, or
    // characters beyond ASCII may come out wrong.
    std::setlocale(LC_ALL, "");
    bool mono = MonoSwitch(args);
    std::string message;
    auto screen = kit::CursesScreen::Open(mono, kScreenWidth, kScreenHeight, message);
    if (!screen) quillkit::FatalError(message);
    // Children get the terminal from this screen for as long as it exists.
    struct HandOver {
        explicit HandOver(kit::Screen* screen) {
            SetTerminalHandOver([screen] { screen->Suspend(); }, [screen] { screen->Resume(); });
        }
        // Declared after screen, this object is destroyed before it, so the hand-over functions
        // are gone before the screen pointer they hold becomes invalid, also when an exception
        // ends the run.
        ~HandOver() { SetTerminalHandOver(nullptr, nullptr); }
    } handOver(screen.get());
    Desktop desk{*screen, CurrentDirectory(), RunCommand, quillkit::ProgramPath()};
    return RunShell(desk);
}

}  // namespace shell
