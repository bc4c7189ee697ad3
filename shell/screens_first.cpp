// The parameter screens of Quellim, Tarvessa and Dunmorex.
#include "common/tool_frame.h"
#include "shell/brankoth.h"
#include "shell/dialogs.h"
#include "shell/parameter_screens.h"

namespace shell {

namespace {

// The macro space code that needs no switch; AppendMacroSpace passes other codes.
constexpr std::uint8_t kUsualMacroSpace = 250;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

const ScreenForm kQuellimForm{{10, 5, 70, 20}, " Quellim Parameters ", 14, 59, kQuellimProgram};
const ScreenForm kTarvessaForm{{5, 3, 74, 20}, "Tarvessa Parameters", 18, 69, kTarvessaProgram};
const ScreenForm kDunmorexForm{{18, 8, 62, 20}, "Dunmorex Parameters", 9, 42, kDunmorexProgram};

// The Quellim value fields start at this column.
constexpr int kQuellimValueColumn = 25;

}  // namespace

// Choice 1 is MRQ and other values MRS, the same test as in MrsSwitch, so help and command line
// agree.
std::string MrsFileHelp(int choice) {
    return choice == 1 ? "Enter filename, Extension defaults to MRQ" : "Enter filename, Extension defaults to MRS";
}

// Copies character by character and leaves out a separator that follows one already copied,
// whichever of the two kinds each is: DIR\\FOO becomes DIR\FOO and A/\B becomes A/B.
std::string CleanedPath(const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        bool doubled = IsSeparator(c) && !out.empty() && IsSeparator(out.back());
        // "\\server" at the start and "C:\\" after a drive keep both separators.
        bool kept = out.size() == 1 || (out.size() >= 2 && out[out.size() - 2] == ':');
        // Only the first pair is kept: in C:\\\X the second separator follows "C:\" and stays, but
        // the third finds a separator, not a colon, two places back and is dropped.
        if (doubled && !kept) continue;
        out += c;
    }
    return out;
}

void AppendMacroSpace(CommandLine& line, std::uint8_t code) {
    // Code 32 gives " -s\32"; the usual code adds nothing.
    if (code != kUsualMacroSpace) AppendSwitch(line, 's', "\\" + quillkit::IntToStr(code));
}

// The macro name comes first, then a switch for each filled variable, the digit joined to its
// value: FOO.WPM with Var 3 set to abc gives " FOO.WPM -3abc".
void AppendQuellimParameters(CommandLine& line, const ShellSettings& s) {
    std::string input = s.quellimInputFile.Value();
    line.Append(" ");
    line.Append(input);
    // Var values may still be held in the settings here, since the screen closes those fields for
    // an @file but does not empty them.
    if (!input.empty() && input[0] == '@') return;
    for (int n = 0; n < 10; ++n) {
        std::string value = s.quellimVar[n].Value();
        if (value.empty()) continue;
        line.Append(" -");
        line.Append(std::string(1, static_cast<char>('0' + n)));
        line.Append(value);
    }
}

void AppendTarvessaParameters(CommandLine& line, const ShellSettings& s) {
    // An empty name-table field passes no switch, so the table that TARVESSA.CFG names
    // is used; a bare -m would blank it and every run would fail.
    std::string mrs = s.tarvessaMrsFile.length > 0 ? MrsSwitch(s.tarvessaMrsChoice, s.tarvessaMrsFile.Value()) : "";
    // A dump passes only the name table, -d and the redirection, which comes last: table A.MRS and
    // output OUT.TXT give " -mA.MRS -d >OUT.TXT".
    if (s.tarvessaDump) {
        line.Append(mrs);
        line.Append(" -d >");
        line.Append(s.tarvessaDumpOutput.Value());
        return;
    }
    AppendSwitch(line, 'i', s.tarvessaInputFile.Value());
    // Type 2 is WP5 in the screen's list and takes -w; the others take -o.
    AppendSwitch(line, s.tarvessaOutputType == 2 ? 'w' : 'o', s.tarvessaOutputFile.Value());
    line.Append(mrs);
    AppendMacroSpace(line, s.tarvessaMacroSpace);
    if (s.tarvessaLowAscii) line.Append(" -n");
}

void AppendDunmorexParameters(CommandLine& line, const ShellSettings& s) {
    line.Append(" ");
    line.Append(s.dunmorexInputFile.Value());
    line.Append(" ");
    line.Append(s.dunmorexShellMacDir.Value());
    std::string output = s.dunmorexOutputTo.Value();
    // CON leaves the output unredirected. The comparison is exact, and works with the screen
    // because Output To is entered in upper case.
    if (output != "CON") {
        line.Append(">");
        line.Append(output);
    }
}

// Field 0 is the macro or @file and fields 1 to 10 are Var 0 to Var 9, numbered in the order they
// are added; the rules below depend on that order. They also capture locals by reference, so they
// may be used only while this function runs.
void QuellimScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kQuellimForm);
    if (!entry) return;
    // The rules reach the fields through this reference after entry has been moved away, so the
    // object itself must stay in place.
    kit::EntryScreen& screen = *entry;
    auto atFile = [&s] { return s.quellimInputFile.length > 0 && s.quellimInputFile.chars[0] == '@'; };
    screen.SetUpperCase(true);
    screen.AddText({"Input File", 2, 5, 2, kQuellimValueColumn}, 30, 79, Bind(s.quellimInputFile));
    // Upper case goes off again so that the Var values keep their case.
    screen.SetUpperCase(false);
    for (int n = 0; n < 10; ++n) {
        std::string prompt = std::string("Assign to  Var ") + static_cast<char>('0' + n);
        screen.AddText({prompt, 3 + n, 5, 3 + n, kQuellimValueColumn}, 30, 100, Bind(s.quellimVar[n]));
    }
    // With a command file the values come from its lines, so the Var fields are closed.
    bool fileMode = atFile();
    auto protectVars = [&screen](bool on) {
        for (int field = 1; field <= 10; ++field) screen.Protect(field, on);
    };
    protectVars(fileMode);

    ScreenRules rules;
    rules.help = [&](int field) -> std::string {
        if (field == 0) return "Enter Macroname or @filename      ";
        return atFile() ? "Not used with @file               " : "Enter string to assign to variable";
    };
    rules.exit = [&](int field) {
        if (field != 0) return;
        std::string input = s.quellimInputFile.Value();
        if (atFile()) {
            // Cleaned without its @, which would shift the path by one place and cost "\\server"
            // one of its two leading separators.
            s.quellimInputFile.Assign("@" + CleanedPath(input.substr(1)));
        } else {
            s.quellimInputFile.Assign(CleanedPath(DefaultExtension(input, "WPM")));
        }
        if (atFile() != fileMode) {
            fileMode = atFile();
            protectVars(fileMode);
            screen.RedrawFields();
        }
        screen.RedrawField(0);
    };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        if (field == 0) return PickTarget{"*", &s.quellimInputFile};
        return std::nullopt;
    };
    rules.build = [&](CommandLine& line) { AppendQuellimParameters(line, s); };
    rules.errorAsFatal = true;
    RunParameterScreen(desk, std::move(entry), kQuellimForm, rules);
}

// Static text takes no field number. In the order added, fields 0 to 2 are the three choices, 3 to
// 5 the file names, 6 the macro space, 7 low ascii, 8 Dump and 9 Dump Output; the rules and
// Protect use these numbers.
void TarvessaScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kTarvessaForm);
    if (!entry) return;
    kit::EntryScreen& screen = *entry;
    // The position in the list is the stored value: 0 Macro, 1 Ascii, 2 WP5. The rules and
    // AppendTarvessaParameters test these numbers, so reordering the list changes what they mean.
    const std::vector<std::string> kTypes = {"Macro", "Ascii", "WP5"};
    const std::vector<std::string> kTables = {"MRS", "MRQ"};
    const std::string kRule(68, '-');
    screen.AddStatic(2, 5, "                  SET FILE TYPES FIRST!");
    screen.AddStatic(5, 1, kRule);
    screen.AddStatic(6, 27, "FILE NAMES");
    screen.AddStatic(12, 1, kRule);
    screen.AddStatic(13, 27, "OPTIONS");
    screen.AddChoice({"Input", 4, 5, 4, 15}, 5, kTypes, Bind(s.tarvessaInputType), nullptr);
    screen.AddChoice({"Output", 4, 27, 4, 38}, 5, kTypes, Bind(s.tarvessaOutputType), nullptr);
    // Two name tables: either key toggles.
    screen.AddChoice({"MRS/MRQ", 4, 50, 4, 60}, 5, kTables, Bind(s.tarvessaMrsChoice),
                     [](int index, int) { return index == 0 ? 1 : 0; });
    screen.SetUpperCase(true);
    screen.AddText({"Input File", 8, 8, 8, 24}, 30, 79, Bind(s.tarvessaInputFile));
    screen.AddText({"Output File", 9, 8, 9, 24}, 30, 79, Bind(s.tarvessaOutputFile));
    screen.AddText({"MRS/MRQ File", 10, 8, 10, 24}, 30, 79, Bind(s.tarvessaMrsFile));
    screen.SetUpperCase(false);
    screen.AddCharacter({"Macro Space", 15, 5, 15, 20}, Bind(s.tarvessaMacroSpace));
    screen.AddYesNo({"{\\nn} for low ascii?", 15, 27, 15, 48}, Bind(s.tarvessaLowAscii));
    screen.AddYesNo({"Dump?", 15, 53, 15, 59}, Bind(s.tarvessaDump));
    screen.SetUpperCase(true);
    screen.AddText({"Dump Output", 17, 8, 17, 24}, 30, 30, Bind(s.tarvessaDumpOutput));
    screen.Protect(9, !s.tarvessaDump);

    ScreenRules rules;
    rules.help = [&](int field) -> std::string {
        switch (field) {
            // This case changes a setting besides giving the text. Macro on both sides turns
            // Output to Ascii, and Ascii in with WP5 out turns it to Macro; the redraw shows the
            // new value.
            case 1:
                // Exactly one side is a macro.
                if (s.tarvessaInputType == 0 && s.tarvessaOutputType == 0) s.tarvessaOutputType = 1;
                else if (s.tarvessaInputType != 0 && s.tarvessaOutputType != 0) s.tarvessaOutputType = 0;
                screen.RedrawField(1);
                return kChoiceHelp;
            case 0: case 2: return kChoiceHelp;
            case 5: return MrsFileHelp(s.tarvessaMrsChoice);
            case 6: return "Enter macrospace character";
            case 7: return "Low ascii as {\\nn} in output?";
            case 8: return "Yes means no conversion - just list of commands";
            default: return "Enter filename";
        }
    };
    rules.exit = [&](int field) {
        // The WPM extension is for a macro only; with another type the name stays as typed.
        if (field == 3 && s.tarvessaInputType == 0) {
            s.tarvessaInputFile.Assign(DefaultExtension(s.tarvessaInputFile.Value(), "WPM"));
            screen.RedrawField(3);
        } else if (field == 4 && s.tarvessaOutputType == 0) {
            s.tarvessaOutputFile.Assign(DefaultExtension(s.tarvessaOutputFile.Value(), "WPM"));
            screen.RedrawField(4);
        } else if (field == 8 && screen.Protected(9) == (s.tarvessaDump != 0)) {
            // Reached only when the field is out of step with the answer: closed although Dump is
            // yes, or open although it is no.
            screen.Protect(9, !s.tarvessaDump);
            screen.RedrawField(9);
        }
    };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        switch (field) {
            case 3: return PickTarget{"*", &s.tarvessaInputFile};
            case 4: return PickTarget{"*", &s.tarvessaOutputFile};
            case 5: return PickTarget{s.tarvessaMrsChoice == 1 ? "MRQ" : "MRS", &s.tarvessaMrsFile};
            case 9: return PickTarget{"*", &s.tarvessaDumpOutput, 30};
            default: return std::nullopt;
        }
    };
    rules.confirm = [&] {
        if (!ConfirmOverwrite(desk, s.tarvessaOutputFile.Value())) return false;
        if (!s.tarvessaDump) return true;
        // The name dump is written to the Dump Output: a command ending in a bare ">"
        // would send it to the screen instead of the file the user meant.
        if (s.tarvessaDumpOutput.length == 0) {
            ShowMessage(desk, "Dump Output needs a file name");
            return false;
        }
        return ConfirmOverwrite(desk, s.tarvessaDumpOutput.Value());
    };
    rules.build = [&](CommandLine& line) { AppendTarvessaParameters(line, s); };
    RunParameterScreen(desk, std::move(entry), kTarvessaForm, rules);
}

// Fields in order: 0 input, 1 Shell MacDir, 2 Output To. Shell MacDir may stay empty; the command
// then has just a blank where it would stand.
void DunmorexScreen(Desktop& desk) {
    ShellSettings& s = Settings();
    auto entry = OpenScreen(desk, kDunmorexForm);
    if (!entry) return;
    kit::EntryScreen& screen = *entry;
    screen.SetUpperCase(true);
    screen.AddText({"Input File", 2, 2, 2, 15}, 30, 79, Bind(s.dunmorexInputFile));
    screen.AddText({"Shell MacDir", 4, 2, 4, 15}, 30, 79, Bind(s.dunmorexShellMacDir));
    screen.AddText({"Output To", 6, 2, 6, 15}, 30, 79, Bind(s.dunmorexOutputTo));

    ScreenRules rules;
    rules.help = [](int field) -> std::string {
        if (field == 0) return "May include wildcards (?,*)";
        if (field == 1) return "Optional";
        return kDeviceHelp;
    };
    rules.exit = [&](int field) {
        if (field != 0) return;
        // Wildcards work too: "*" becomes "*.WPM", "*.*" stays, and an empty field stays empty.
        s.dunmorexInputFile.Assign(DefaultExtension(s.dunmorexInputFile.Value(), "WPM"));
        screen.RedrawField(0);
    };
    rules.pick = [&](int field) -> std::optional<PickTarget> {
        if (field == 0) return PickTarget{"WPM", &s.dunmorexInputFile};
        return std::nullopt;
    };
    rules.confirm = [&] { return ConfirmOverwrite(desk, s.dunmorexOutputTo.Value()); };
    rules.build = [&](CommandLine& line) { AppendDunmorexParameters(line, s); };
    RunParameterScreen(desk, std::move(entry), kDunmorexForm, rules);
}

}  // namespace shell
