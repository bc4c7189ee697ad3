// The form that all seven parameter screens share: the window, the help line, the keys
// and the loop that runs the tool.
#include "common/tool_frame.h"
#include "shell/brankoth.h"
#include "shell/dialogs.h"
#include "shell/parameter_screens.h"
#include "shell/read_docs.h"

namespace shell {

namespace {
// The columns of the message box's text row.
constexpr std::size_t kMessageWidth = 59;
}  // namespace

kit::IndexBinding Bind(std::uint8_t& value) {
    return {[&value] { return static_cast<int>(value); },
            [&value](int index) { value = static_cast<std::uint8_t>(index); }};
}

std::unique_ptr<kit::EntryScreen> OpenScreen(Desktop& desk, const ScreenForm& form) {
    auto entry = OpenParameterScreen(desk, form.interior, form.title);
    if (!entry) ShowMessage(desk, "Failure.  Insufficient memory?");
    return entry;
}

void RunParameterScreen(Desktop& desk, std::unique_ptr<kit::EntryScreen> entry, const ScreenForm& form,
                        const ScreenRules& rules) {
    kit::EntryScreen& screen = *entry;
    kit::Attr message = desk.screen.Pick(kMessageText);
    screen.SetBeforeEdit([&](int field) {
        screen.TheWindow().WriteCp437(2, form.helpRow, CenteredHelp(rules.help(field), form.helpWidth), message);
    });
    if (rules.exit) screen.SetAfterEdit(rules.exit);
    for (;;) {
        switch (screen.Process()) {
            case kit::Command::Accept:
            case kit::Command::Closed:
                return;
            case kit::Command::Execute: {
                if (rules.confirm && !rules.confirm()) break;
                entry.reset();
                std::optional<std::string> program = LocateTool(desk, form.program);
                if (!program) return;
                CommandLine line(*program);
                rules.build(line);
                if (rules.showCommand) {
                    // The box shows 59 characters: a command that does not fit shows its
                    // program by name rather than by its directory, so the parameters,
                    // which the user checks here, stay in sight.
                    std::string shown = line.Text();
                    if (shown.size() > kMessageWidth) shown = form.program + shown.substr(program->size());
                    ShowMessage(desk, shown);
                }
                RunTool(desk, line);
                return;
            }
            case kit::Command::PickFile: {
                std::optional<PickTarget> target = rules.pick ? rules.pick(screen.CurrentField()) : std::nullopt;
                if (!target) break;
                std::string value = target->value->Value();
                PickFile(desk, value, target->extension, target->capacity);
                target->value->Assign(value);
                screen.RedrawField(screen.CurrentField());
                break;
            }
            case kit::Command::Help:
                ReadDocs(desk);
                break;
            case kit::Command::Error:
                if (rules.errorAsFatal) {
                    desk.screen.TextOut("Fatal error " + quillkit::IntToStr(kit::kNoItems) + "\r\n",
                                        desk.screen.Pick(kMainText));
                } else {
                    ShowMessage(desk, "Unanticipated error");
                }
                return;
            default:
                // Esc and every other command: the user goes on editing.
                break;
        }
    }
}

}  // namespace shell
