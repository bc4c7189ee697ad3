// The parameter screens of Sporrald, Frelnick, Glimmar and Pelloc.
#include "shell/dialogs.h"
#include "shell/parameter_screens.h"

namespace shell {

namespace {

const ScreenForm kSporraldForm{{15, 6, 57, 19}, "Sporrald Parameters", 12, 40, kSporraldProgram};
const ScreenForm kFrelnickForm{{15, 6, 57, 14}, "Frelnick Parameters", 6, 40, kFrelnickProgram};
const ScreenForm kGlimmarForm{{14, 5, 64, 20}, "Glimmar Parameters", 14, 49, kGlimmarProgram};
const ScreenForm kPellocForm{{20, 5, 61, 18}, "Pelloc Parameters", 12, 41, kPellocProgram};

// Sporrald's file fields take 20 characters on its screen.
constexpr std::size_t kSporraldFieldSize = 20;

// The one test for whether there is a list of changes; field 5, the overwrite question and the
// redirection use it and so agree.
bool CrushesAny(const ShellSettings& s) { return s.sporraldCrushVars || s.sporraldCrushLabs; }

// A brace in the search text is what opens the name-table fields and adds the table switch.
bool HasBrace(const ShellSettings& s) { return s.glimmarTextToFind.Value().find('{') != std::string::npos; }

// An exact match; the Output file field is entered in upper case, so a typed con is seen as CON.
bool GlimmarOutputIsFile(const ShellSettings& s) { return s.glimmarOutputFile.Value() != "CON"; }

// The position is the stored choice, 0 for MRS and 1 for MRQ, as MrsSwitch and MrsFileHelp read
// it.
const std::vector<std::string> kTables = {"MRS", "MRQ"};

// The two name tables: either key toggles.
int Toggle(int index, int) { return index == 0 ? 1 : 0; }

}  // namespace

// Takes at most three characters after the last period: FOO.MACRO gives MAC. A period with a
// separator after it belongs to a directory, so A.B\FOO gives nothing, and neither does a name
// ending in a period.
std::string ShortExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("\\/", dot) != std::string::npos) return "";
    return name.substr(dot + 1, 3);
}

void AppendSporraldParameters(CommandLine& line, const ShellSettings& s) {
    for (const FileName* name : {&s.sporraldInputFile, &s.sporraldOutputFile, &s.sporraldKeepFile}) {
        line.Append(" ");
        line.Append(name->Value());
    }
    if (!CrushesAny(s)) {
        // Nothing to crush: both kinds are switched off, and with no list of changes there is no
        // redirection.
        line.Append(" -NVL");
        return;
    }
    // Each switch names the kind to leave alone: crushing labels only gives -NV, variables only
    // -NL, and both kinds pass no switch.
    if (!s.sporraldCrushVars) line.Append(" -NV");
    else if (!s.sporraldCrushLabs) line.Append(" -NL");
    // The redirection ends the line, after the switches: A.WPM, B.WPM and K.TXT with both kinds
    // crushed and changes in C.TXT give " A.WPM B.WPM K.TXT>C.TXT".
    line.Append(">");
    line.Append(s.sporraldChangesFile.Value());
}

void AppendFrelnickParameters(CommandLine& line, const ShellSettings& s) {
    line.Append(" ");
    line.Append(s.frelnickInputFile.Value());
    line.Append(" ");
    // An index of 12 or more falls back to entry 1 before it can reach the table; FrelnickScreen
    // repairs a stored index the same way.
    line.Append(kFrelnickTargets[s.frelnickTarget < 12 ? s.frelnickTarget : 1]);
}

// Text {X} in *.WPM with table A.MRS, case N and output CON gives " {X} *.WPM -mA.MRS -C"; the
// same search into OUT.TXT with Full set ends in " -F >OUT.TXT".
void AppendGlimmarParameters(CommandLine& line, const ShellSettings& s) {
    line.Append(" ");
    line.Append(s.glimmarTextToFind.Value());
    line.Append(" ");
    line.Append(s.glimmarFileSpec.Value());
    if (HasBrace(s)) line.Append(MrsSwitch(s.glimmarMrsChoice, s.glimmarMrsFile.Value()));
    if (!s.glimmarCaseSensitive) line.Append(" -C");
    bool toFile = GlimmarOutputIsFile(s);
    // Full may still be set from an earlier file output while its field is closed, so the file
    // test is needed here too.
    if (toFile && s.glimmarFull) line.Append(" -F");
    if (toFile) {
        line.Append(" >");
        line.Append(s.glimmarOutputFile.Value());
    }
}

void AppendPellocParameters(CommandLine& line, const ShellSettings& s) {
    AppendSwitch(line, 'i', s.pellocInputFile.Value());
    // As on the Tarvessa screen, an empty name-table field leaves the table to
    // PELLOC.CFG instead of blanking it with a bare -m.
    if (s.pellocMrsFile.length > 0) line.Append(MrsSwitch(s.pellocMrsChoice, s.pellocMrsFile.Value()));
    AppendMacroSpace(line, s.pellocMacroSpace);
    if (s.pellocLowAscii) line.Append(" -n");
    std::string output = s.pellocOutputFile.Value();
    if (output != "CON") {
        line.Append(" >");
        line.Append(output);
    }
}

// Fields in the order added: 0 input, 1 output, 2 keep file, 3 and 4 the crush answers, 5 changes
// file. The rules use these numbers, so a field added in between means renumbering them.
void SporraldScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kSporraldForm);
    if (!entry) return;
    kit::EntryScreen& screen = *entry;
    screen.SetUpperCase(true);
    screen.AddText({"Input File", 2, 2, 2, 20}, 20, kSporraldFieldSize, Bind(s.sporraldInputFile));
    screen.AddText({"Output File", 4, 2, 4, 20}, 20, kSporraldFieldSize, Bind(s.sporraldOutputFile));
    screen.AddText({"Keep File", 6, 2, 6, 20}, 20, kSporraldFieldSize, Bind(s.sporraldKeepFile));
    screen.AddYesNo({"Crush Vars?", 8, 2, 8, 15}, Bind(s.sporraldCrushVars));
    screen.AddYesNo({"Crush Labs?", 8, 20, 8, 33}, Bind(s.sporraldCrushLabs));
    screen.AddText({"Changes File", 10, 2, 10, 20}, 20, kSporraldFieldSize, Bind(s.sporraldChangesFile));
    // The list of changes is written only when something is crushed.
    screen.Protect(5, !CrushesAny(s));

    ScreenRules rules;
    rules.help = [&](int field) -> std::string {
        switch (field) {
            case 0: return "Macro.  Default extension is WPM";
            case 1: {
                // Worked out on each call, so the hint follows the input name: FOO.WPM shows WPM.
                std::string ext = ShortExtension(s.sporraldInputFile.Value());
                return ext.empty() ? "No default extension" : "Default extension is " + ext;
            }
            case 2: return "Optional Text file -- items to protect";
            case 3: return "N = do not crush any variable names";
            case 4: return "N = do not crush any lable names";
            default: return kDeviceHelp;
        }
    };
    rules.exit = [&](int field) {
        if (field == 0) {
            s.sporraldInputFile.Assign(DefaultExtension(s.sporraldInputFile.Value(), "WPM"));
            screen.RedrawField(0);
        } else if (field == 1) {
            // The output takes the input's extension; an input without one gives none.
            std::string ext = ShortExtension(s.sporraldInputFile.Value());
            // With input A.MAC, an output B becomes B.MAC; an output with its own extension keeps
            // it. Without the test an empty extension would turn B into "B.".
            if (!ext.empty()) s.sporraldOutputFile.Assign(DefaultExtension(s.sporraldOutputFile.Value(), ext));
            screen.RedrawField(1);
        } else if (field == 3 || field == 4) {
            screen.Protect(5, !CrushesAny(s));
            screen.RedrawField(5);
        }
    };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        switch (field) {
            case 0: return PickTarget{"WPM", &s.sporraldInputFile, kSporraldFieldSize};
            case 1: return PickTarget{"WPM", &s.sporraldOutputFile, kSporraldFieldSize};
            case 2: return PickTarget{"*", &s.sporraldKeepFile, kSporraldFieldSize};
            case 5: return PickTarget{"*", &s.sporraldChangesFile, kSporraldFieldSize};
            default: return std::nullopt;
        }
    };
    rules.confirm = [&] {
        if (!ConfirmOverwrite(desk, s.sporraldOutputFile.Value())) return false;
        // The changes file is asked about only when the command redirects to it, and after the
        // output file has been agreed.
        return !CrushesAny(s) || ConfirmOverwrite(desk, s.sporraldChangesFile.Value());
    };
    rules.build = [&](CommandLine& line) { AppendSporraldParameters(line, s); };
    rules.showCommand = true;
    RunParameterScreen(desk, std::move(entry), kSporraldForm, rules);
}

// Two fields, 0 the input and 1 the target. No exit rule is set, so this screen gives the input no
// default extension.
void FrelnickScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kFrelnickForm);
    if (!entry) return;
    kit::EntryScreen& screen = *entry;
    screen.SetUpperCase(true);
    screen.AddText({"Input File", 2, 2, 2, 20}, 20, 79, Bind(s.frelnickInputFile));
    std::vector<std::string> targets(std::begin(kFrelnickTargets), std::end(kFrelnickTargets));
    // Done before AddChoice binds the index, so the field starts on an entry that exists.
    if (s.frelnickTarget >= targets.size()) s.frelnickTarget = 1;
    screen.AddChoice({"Target", 4, 2, 4, 20}, 4, targets, Bind(s.frelnickTarget), nullptr);

    ScreenRules rules;
    rules.help = [](int field) -> std::string { return field == 0 ? "Enter filename" : kChoiceHelp; };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        if (field == 0) return PickTarget{"*", &s.frelnickInputFile};
        return std::nullopt;
    };
    rules.build = [&](CommandLine& line) { AppendFrelnickParameters(line, s); };
    RunParameterScreen(desk, std::move(entry), kFrelnickForm, rules);
}

// Fields 0 to 2 are text, file spec and output, 3 is case, 4 Full, 5 the table choice and 6 the
// table file. Field 4 depends on field 2, and fields 5 and 6 on field 0, so the exit rule opens
// and closes them as those change.
void GlimmarScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kGlimmarForm);
    if (!entry) return;
    kit::EntryScreen& screen = *entry;
    // These two keep the state last shown; the exit rule compares against them and redraws only on
    // a change.
    bool outputIsFile = GlimmarOutputIsFile(s);
    bool hasBrace = HasBrace(s);
    // Added before upper case goes on, since the case of the text matters when Case Sensitive is
    // yes.
    screen.AddText({"Text to Find", 3, 3, 3, 20}, 30, 100, Bind(s.glimmarTextToFind));
    screen.SetUpperCase(true);
    screen.AddText({"Macro File Spec", 5, 3, 5, 20}, 20, 79, Bind(s.glimmarFileSpec));
    screen.AddText({"Output file", 7, 3, 7, 20}, 20, 79, Bind(s.glimmarOutputFile));
    screen.SetUpperCase(false);
    screen.AddYesNo({"Case Sensitive", 9, 3, 9, 20}, Bind(s.glimmarCaseSensitive));
    screen.AddYesNo({"Full", 9, 25, 9, 32}, Bind(s.glimmarFull));
    screen.AddChoice({"MRS/MRQ", 11, 3, 11, 20}, 3, kTables, Bind(s.glimmarMrsChoice), Toggle);
    screen.SetUpperCase(true);
    screen.AddText({"MRS/MRQ file", 13, 3, 13, 20}, 20, 79, Bind(s.glimmarMrsFile));
    // The full report goes only to a file; names are needed only for brace names.
    screen.Protect(4, !outputIsFile);
    screen.Protect(5, !hasBrace);
    screen.Protect(6, !hasBrace);

    ScreenRules rules;
    rules.help = [&](int field) -> std::string {
        switch (field) {
            case 0: return "Use quotes if string has blanks";
            case 1: return "Enter filename - May include wildcards (?,*)";
            case 2: return kDeviceHelp;
            case 3: return "Y requires exact match, N ignores case";
            case 4: return "Y: output labeled body, desc; N:just files";
            case 5: return kChoiceHelp;
            default: return MrsFileHelp(s.glimmarMrsChoice);
        }
    };
    rules.exit = [&](int field) {
        if (field == 0) {
            // Works both ways: typing a first { opens the table fields, deleting the last one
            // closes them.
            if (HasBrace(s) != hasBrace) {
                hasBrace = HasBrace(s);
                screen.Protect(5, !hasBrace);
                screen.Protect(6, !hasBrace);
                screen.RedrawField(5);
                screen.RedrawField(6);
            }
            std::string text = s.glimmarTextToFind.Value();
            // Only warns and leaves the text as it is. The command line is split at blanks, so an
            // unquoted "a b" would become two words, with b standing where the file spec belongs.
            // One quote anywhere in the text is enough to skip the message.
            if (text.find(' ') != std::string::npos && text.find_first_of("\"'") == std::string::npos) {
                ShowMessage(desk, "Text has blanks, needs quotation marks");
            }
        } else if (field == 1) {
            s.glimmarFileSpec.Assign(DefaultExtension(s.glimmarFileSpec.Value(), "WPM"));
            screen.RedrawField(1);
        } else if (field == 2 && GlimmarOutputIsFile(s) != outputIsFile) {
            outputIsFile = GlimmarOutputIsFile(s);
            screen.Protect(4, !outputIsFile);
            screen.RedrawField(4);
        }
    };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        switch (field) {
            case 1: return PickTarget{"WPM", &s.glimmarFileSpec};
            case 2: return PickTarget{"*", &s.glimmarOutputFile};
            case 6: return PickTarget{s.glimmarMrsChoice == 1 ? "MRQ" : "MRS", &s.glimmarMrsFile};
            default: return std::nullopt;
        }
    };
    rules.confirm = [&] { return ConfirmOverwrite(desk, s.glimmarOutputFile.Value()); };
    rules.build = [&](CommandLine& line) { AppendGlimmarParameters(line, s); };
    RunParameterScreen(desk, std::move(entry), kGlimmarForm, rules);
}

// Fields: 0 input, 1 output, 2 table choice, 3 table file, 4 macro space, 5 low ascii. No field
// opens or closes another here, so only the input needs work on exit.
void PellocScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kPellocForm);
    if (!entry) return;
    kit::EntryScreen& screen = *entry;
    screen.SetUpperCase(true);
    screen.AddText({"Input File", 2, 2, 2, 20}, 20, 79, Bind(s.pellocInputFile));
    screen.AddText({"Output file", 4, 2, 4, 20}, 20, 79, Bind(s.pellocOutputFile));
    screen.SetUpperCase(false);
    screen.AddChoice({"MRS/MRQ", 6, 2, 6, 20}, 3, kTables, Bind(s.pellocMrsChoice), Toggle);
    screen.SetUpperCase(true);
    screen.AddText({"MRS/MRQ file", 8, 2, 8, 20}, 20, 79, Bind(s.pellocMrsFile));
    screen.SetUpperCase(false);
    screen.AddCharacter({"Macro Space", 10, 2, 10, 15}, Bind(s.pellocMacroSpace));
    screen.AddYesNo({"{\\nn} for low ascii?", 10, 20, 10, 41}, Bind(s.pellocLowAscii));

    ScreenRules rules;
    rules.help = [&](int field) -> std::string {
        switch (field) {
            case 0: return "Macro.  Default extension is WPM";
            case 1: return kDeviceHelp;
            case 2: return kChoiceHelp;
            case 3: return MrsFileHelp(s.pellocMrsChoice);
            case 4: return "Enter macrospace character";
            default: return "Low ascii as {\\nn} in output?";
        }
    };
    rules.exit = [&](int field) {
        if (field != 0) return;
        // A name left empty stays empty, and AppendSwitch then leaves -i off the line.
        s.pellocInputFile.Assign(DefaultExtension(s.pellocInputFile.Value(), "WPM"));
        screen.RedrawField(0);
    };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        switch (field) {
            case 0: return PickTarget{"*", &s.pellocInputFile};
            case 1: return PickTarget{"*", &s.pellocOutputFile};
            case 3: return PickTarget{s.pellocMrsChoice == 1 ? "MRQ" : "MRS", &s.pellocMrsFile};
            default: return std::nullopt;
        }
    };
    rules.confirm = [&] { return ConfirmOverwrite(desk, s.pellocOutputFile.Value()); };
    rules.build = [&](CommandLine& line) { AppendPellocParameters(line, s); };
    RunParameterScreen(desk, std::move(entry), kPellocForm, rules);
}

}  // namespace shell
